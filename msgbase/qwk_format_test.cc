/*
 * Checks the packet layout by writing messages and CONTROL.DAT lines, looking at the bytes at
 * their fixed offsets and reading them back. A shared sample message feeds most of the message
 * tests, which change the fields they care about. Tables of rows cover the line-end rules and the
 * refusals; a refusal must also name its reason, so that a row cannot pass because of some other
 * check. The file reader runs on small files written to a test folder, one whole and one cut
 * short.
 */
#include "msgbase/qwk_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace msgbase {
namespace {

// The long names are set on the message and not in its header, since WriteQwkMessage fills the
// header's own from them. From is the one field over 25 characters. The text comes to 46 bytes for
// the From line and 11 + 1 + 14 + 201 for the four lines, 273 in all, which takes 3 text blocks.
QwkMessage Sample() {
  QwkMessage message;
  message.header.status = kQwkPrivate;
  message.header.number = 4711;
  message.header.date = "12-24-26";
  message.header.time = "23:59";
  message.header.reply_to = 4700;
  message.header.conference = 300;
  message.header.logical = 2;
  message.to = "Bert Brecht";
  message.from = "Anna Amalia von Sachsen-Weimar-Eisenach";  // 39: a QWKE From line
  message.subject = "Re: \x8e\x99\x9a and \xc9\xcd\xbb";     // code page 437 bytes
  message.lines = {"First line", "", "  indented   ", std::string(200, 'x')};
  return message;
}

TEST(QwkFormatTest, MessageRoundTripsThroughItsBlocks) {
  const QwkMessage message = Sample();
  const std::string bytes = WriteQwkMessage(message);
  ASSERT_EQ(bytes.size() % kQwkBlock, 0u);
  const std::string block = bytes.substr(0, kQwkBlock);
  // The fields where every reader looks for them.
  EXPECT_EQ(block.substr(0, 1), "+");
  // The literal offsets and widths are deliberate here: taken from the QwkField constants, they
  // would follow a wrong constant and still agree.
  EXPECT_EQ(block.substr(1, 7), "4711   ");
  EXPECT_EQ(block.substr(8, 13), "12-24-2623:59");
  EXPECT_EQ(block.substr(46, 25), "Anna Amalia von Sachsen-W");
  EXPECT_EQ(block.substr(108, 8), "4700    ");
  // 3 text blocks and the header block make 4, written as "4" and five blanks.
  EXPECT_EQ(block.substr(116, 6), std::to_string(bytes.size() / kQwkBlock) + std::string(5, ' '));
  EXPECT_EQ(static_cast<unsigned char>(block[122]), kQwkActive);
  // 300 = 1 * 256 + 44, and 44 is 0x2C.
  EXPECT_EQ(block.substr(123, 2), std::string("\x2c\x01", 2));  // 300, low byte first
  // "From: " is 6 bytes, the name 39 and the line end 1, together 46. To and Subject fit their
  // fields, so this line comes first.
  EXPECT_EQ(bytes.substr(kQwkBlock, 46), "From: Anna Amalia von Sachsen-Weimar-Eisenach\xE3");

  QwkMessage back;
  std::string why;
  ASSERT_TRUE(ReadQwkHeader(block, back.header, why)) << why;
  // Comes after ReadQwkHeader because it starts from the header's names; the From line then
  // replaces the one cut to 25 characters.
  ReadQwkText(bytes.substr(kQwkBlock), back);
  EXPECT_EQ(back.header.number, 4711);
  EXPECT_EQ(back.header.reply_to, 4700);
  EXPECT_EQ(back.header.conference, 300);
  EXPECT_EQ(back.header.logical, 2);
  EXPECT_TRUE(QwkStatusIsPrivate(back.header.status));
  EXPECT_FALSE(back.header.deleted);
  EXPECT_EQ(back.to, message.to);
  EXPECT_EQ(back.from, message.from);
  EXPECT_EQ(back.subject, message.subject);
  // The blanks around "indented" survive because a line end follows them; just the padding behind
  // the last line end is dropped.
  EXPECT_EQ(back.lines, message.lines);
}

TEST(QwkFormatTest, TextLinesEndsPaddingAndKludges) {
  // Some literals are split after \xE3 because a hex escape runs on through any hex digit: a "b"
  // right behind it would become part of the escape. The subject column tells whether a kludge
  // line was taken: "short" is the header's own.
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    const char* subject;
    QwkLineEnds ends = QwkLineEnds::kQwk;
  } rows[] = {
      {"227 and CR LF end lines",
       "a\xE3"
       "b\r\nc\rd\ne\xE3   ",
       {"a", "b", "c", "d", "e"},
       "short"},
      {"padding of the last block goes", "x\xE3" + std::string(126, ' '), {"x"}, "short"},
      {"NULs pad as blanks do", "x\xE3y" + std::string("\0 \0", 3), {"x", "y"}, "short"},
      {"a last line without its end", "x\xE3y" + std::string(10, ' '), {"x", "y"}, "short"},
      {"an empty line inside stays", "x\xE3\xE3y\xE3", {"x", "", "y"}, "short"},
      {"kludges lead, any case, once",
       "subject: The long one\xE3To: Bert\xE3Subject: body\xE3",
       {"Subject: body"},
       "The long one"},
      {"a kludge after the text is text",
       "hi\xE3Subject: late\xE3",
       {"hi", "Subject: late"},
       "short"},
      // U+3042 and U+30FC begin with 227: in a UTF-8 text they stay whole.
      {"UTF-8 lines end at LF and CR, never inside a character",
       "\xE3\x81\x82\xE3\x83\xBC\nb\r\nc\rSubject: late\n   ",
       {"\xE3\x81\x82\xE3\x83\xBC", "b", "c", "Subject: late"},
       "short",
       QwkLineEnds::kUtf8},
      {"UTF-8 kludges lead as in QWK",
       "Subject: \xE6\x97\xA5\xE6\x9C\xAC\nbody\n",
       {"body"},
       "\xE6\x97\xA5\xE6\x9C\xAC",
       QwkLineEnds::kUtf8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QwkMessage message;
    // Stands in for a header already read, so a subject other than "short" can come only from a
    // kludge line.
    message.header.subject = "short";
    ReadQwkText(row.text, message, row.ends);
    EXPECT_EQ(message.lines, row.lines);
    EXPECT_EQ(message.subject, row.subject);
    // In one piece: the same lines, each with its CR LF, and the same long fields.
    QwkMessage whole;
    whole.header.subject = "short";
    // Text from an earlier call must be gone afterwards, which the comparison with joined shows.
    std::string body = "left over";
    ReadQwkBody(row.text, whole, body, row.ends);
    std::string joined;
    for (const std::string& line : row.lines) joined += line + "\r\n";
    EXPECT_EQ(body, joined);
    EXPECT_EQ(whole.subject, row.subject);
    EXPECT_TRUE(whole.lines.empty());
  }
}

TEST(QwkFormatTest, Utf8TextEndsItsLinesInLfAndItsHeaderHoldsTheNearestForm) {
  QwkMessage message = Sample();
  message.to = "Bert \xe2\x9c\x93";                                      // a check mark
  message.subject = "Re: Neighbours\xe2\x80\x99 noise complaint today";  // 34 characters
  message.lines = {"It \xe2\x80\x94 works", "", "\xc3\xa9t\xc3\xa9"};
  // The From name is still 39 characters long, so its line would appear if from_line did not hold
  // it back.
  const std::string bytes = WriteQwkMessage(message, {.utf8 = true, .from_line = false});
  const std::string block = bytes.substr(0, kQwkBlock);
  // The check mark takes 3 bytes in UTF-8 but one in the header, so 6 characters and 19 blanks
  // fill the 25.
  EXPECT_EQ(block.substr(21, 25), "Bert \xfb" + std::string(19, ' '));
  EXPECT_EQ(block.substr(71, 25), "Re: Neighbours' noise com");
  // The To fits its field as 6 characters; the subject does not; From is never sent.
  const std::string subject_line = "Subject: " + message.subject + "\n";
  // The text opens with the Subject line, which shows that neither a To nor a From line was
  // written before it.
  EXPECT_EQ(bytes.substr(kQwkBlock, subject_line.size()), subject_line);

  QwkMessage back;
  std::string why;
  ASSERT_TRUE(ReadQwkHeader(block, back.header, why)) << why;
  // Read with the default line ends, which works because LF ends a line there too and this text
  // holds no byte 227, as the last check confirms.
  ReadQwkText(bytes.substr(kQwkBlock), back);
  EXPECT_EQ(back.subject, message.subject);
  EXPECT_EQ(back.lines, message.lines);
  EXPECT_EQ(bytes.find('\xE3', kQwkBlock), std::string::npos);
}

TEST(QwkFormatTest, TextOfExactlyOneBlockTakesOneBlock) {
  QwkMessage message = Sample();
  // A short name keeps the From line out, whose 46 bytes would push the text into a second block.
  message.from = "Anna";
  message.lines = {std::string(127, 'k')};  // with its 227: 128 bytes
  const std::string bytes = WriteQwkMessage(message);
  EXPECT_EQ(bytes.size(), 2 * kQwkBlock);
  message.lines.clear();  // an empty text still takes a block
  EXPECT_EQ(WriteQwkMessage(message).size(), 2 * kQwkBlock);
}

TEST(QwkFormatTest, GarbledHeadersAreRefused) {
  // The base for the damaged blocks: a row spoils one field of it, so the refusal can be put down
  // to that field.
  const std::string good = WriteQwkHeader(Sample().header);
  struct Row {
    std::size_t at;
    std::string bytes;
    const char* why;
  } rows[] = {
      {1, "47x1   ", "message number"},
      {8, "12.24.26", "date"},
      {16, "2359 ", "time"},
      {108, "-5      ", "reply number"},
      {116, "abc   ", "block count is no"},
      {116, "0     ", "absurd block count of 0"},
      {116, "999999", "absurd block count"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string block = good;
    // The replacement is as wide as its field, so the block stays at 128 bytes and is not refused
    // for its size instead. "-5" parses as a number and fails for being negative; "999999" is all
    // digits but above the limit of 8192.
    block.replace(row.at, row.bytes.size(), row.bytes);
    QwkHeader header;
    std::string why;
    EXPECT_FALSE(ReadQwkHeader(block, header, why));
    EXPECT_NE(why.find(row.why), std::string::npos) << why;
  }
  std::string deleted = good;
  // A deleted message is still a valid header: reading succeeds and the flag reports it.
  deleted[122] = static_cast<char>(kQwkDeleted);
  QwkHeader header;
  std::string why;
  ASSERT_TRUE(ReadQwkHeader(deleted, header, why));
  EXPECT_TRUE(header.deleted);
}

TEST(QwkFormatTest, ReaderWalksAFileAndStopsAtItsEnd) {
  support::TestFolder folder;
  QwkMessage first = Sample();
  QwkMessage second = Sample();
  second.header.number = 4712;
  second.lines = {"two"};
  const std::string head(kQwkBlock, ' ');
  // The three blanks at the end are less than a block and must read as the end of the file, not as
  // a damaged message.
  folder.Write("GOOD.DAT", head + WriteQwkMessage(first) + WriteQwkMessage(second) + "   ");
  std::string cut = head + WriteQwkMessage(first);
  // Takes off the last of the message's 4 blocks. Its header still counts 3 text blocks, 384
  // bytes, while 256 are left.
  cut.resize(cut.size() - kQwkBlock);
  folder.Write("CUT.DAT", cut);

  QwkMessageReader reader;
  ASSERT_TRUE(reader.Open(folder / "GOOD.DAT"));
  QwkMessage message;
  std::string why;
  ASSERT_EQ(reader.Next(message, why), QwkMessageReader::Step::kMessage);
  // Block 0 is the packet's header, so the first message begins at block 1.
  EXPECT_EQ(reader.block(), 1);
  EXPECT_EQ(message.lines, first.lines);
  ASSERT_EQ(reader.Next(message, why), QwkMessageReader::Step::kMessage);
  EXPECT_EQ(message.header.number, 4712);
  EXPECT_EQ(message.lines, second.lines);
  EXPECT_EQ(reader.Next(message, why), QwkMessageReader::Step::kEnd);

  QwkMessageReader short_reader;
  ASSERT_TRUE(short_reader.Open(folder / "CUT.DAT"));
  EXPECT_EQ(short_reader.Next(message, why), QwkMessageReader::Step::kBad);
  EXPECT_NE(why.find("past the end of the file"), std::string::npos) << why;
}

TEST(QwkFormatTest, ControlRoundTripsAndRefusesWhatNamesNoBoard) {
  QwkControl control;
  control.board_name = "The Blue Board";
  control.board_place = "Springfield";
  control.board_phone = "555-0100";
  control.sysop = "Carla Sysop";
  control.serial = "20052";
  control.board_id = "BLUEBBS";
  control.created = "12-24-2026,23:59:00";
  control.user_name = "ANNA AMALIA";
  control.messages = 3;
  control.conferences = {{0, "Main Board"}, {17, "Ham Radio Chat"}};
  control.files = {"HELLO", "NEWS", "GOODBYE"};
  QwkControl back;
  std::string why;
  std::vector<std::string> lines = WriteQwkControl(control);
  EXPECT_EQ(lines[4], "20052,BLUEBBS");
  // Two conferences are written as 1, the count less one.
  EXPECT_EQ(lines[10], "1");
  ASSERT_TRUE(ReadQwkControl(lines, back, why)) << why;
  EXPECT_EQ(back.board_id, "BLUEBBS");
  EXPECT_EQ(back.user_name, "ANNA AMALIA");
  ASSERT_EQ(back.conferences.size(), 2u);
  EXPECT_EQ(back.conferences[1].number, 17);
  EXPECT_EQ(back.conferences[1].name, "Ham Radio Chat");
  // The file names begin at index 15, behind 11 fixed lines and two pairs, so this also checks
  // where the pairs end.
  EXPECT_EQ(back.files, control.files);

  struct Row {
    std::size_t line;
    const char* text;
    const char* why;
  } rows[] = {
      {4, "20052,", "board id"},          {4, "20052,..\\X", "board id"},
      {4, "20052,TOOLONGID", "board id"}, {10, "5", "conference count"},
      {10, "x", "conference count"},      {13, "70000", "conference number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> bad = lines;
    // One line is replaced in a fresh copy of the good ones. A count of 5 would need 11 + 2 * 6 =
    // 23 lines where there are 18; index 13 holds the second conference's number, and 70000 is
    // above 65535.
    bad[row.line] = row.text;
    EXPECT_FALSE(ReadQwkControl(bad, back, why));
    EXPECT_NE(why.find(row.why), std::string::npos) << why;
  }
  // Ten lines are one fewer than the fixed part needs.
  lines.resize(10);
  EXPECT_FALSE(ReadQwkControl(lines, back, why));
}

TEST(QwkFormatTest, ControlNamesComeWithoutTheirControlBytes) {
  QwkControl control;
  control.serial = "1";
  control.board_id = "BLUEBBS";
  control.user_name = "\x1b[2J\x1b[1;1HANNA\tAMALIA\x7f ";
  control.conferences = {{0, "Main\x1b[5m Board"}};
  QwkControl back;
  std::string why;
  ASSERT_TRUE(ReadQwkControl(WriteQwkControl(control), back, why)) << why;
  // The first ESC became a leading blank and was trimmed, as were the DEL and the blank at the
  // end. The second ESC and the tab sit inside the name and stay as blanks.
  EXPECT_EQ(back.user_name, "[2J [1;1HANNA AMALIA");
  EXPECT_EQ(back.conferences[0].name, "Main [5m Board");
}

}  // namespace
}  // namespace msgbase
