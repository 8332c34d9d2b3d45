/*
 * Checks the HEADERS.DAT reader and writer against real files in a test folder. Most tests go
 * through OpenHeaders, which writes the given bytes, opens them and lets a callback ask for fields
 * while the file is still there; what is to be checked later is copied out. The cases cover
 * parsing, refused sections and their reasons, cuts of long values, and sections written and read
 * back. The last two tests open paths that are no regular file, and a generated packet whose
 * sections must agree with its messages. That one needs python3 and the generator script.
 */
#include "msgbase/qwk_headers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/qwk_format.h"
#include "platform/utf8_text.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

// MESSAGES.DAT of 32 blocks: header blocks may lie at 0x80 to 0xf80.
constexpr long long kMessagesSize = 32 * 128;

// Copies of what the reader reported, since the reader itself is gone when OpenHeaders returns.
struct Read {
  std::size_t sections = 0;
  std::vector<std::string> passed_over;
  long passed_over_count = 0;
};

// Opens HEADERS.DAT of the bytes and hands the file to `look`.
template <typename Look>
Read OpenHeaders(const std::string& bytes, Look&& look, long long messages_size = kMessagesSize) {
  // Folder and file live only for this call, so Find has to be called inside `look`.
  support::TestFolder folder;
  folder.Write("HEADERS.DAT", bytes);
  QwkHeadersFile file;
  EXPECT_TRUE(file.Open(folder / "HEADERS.DAT", messages_size));
  look(file);
  return {file.sections(), file.passed_over(), file.passed_over_count()};
}

// The fields come back even when nothing was found, so a caller can check that a failed Find
// leaves them at their defaults.
QwkHeaderFields Fields(const std::string& bytes, long long offset, bool& found) {
  QwkHeaderFields fields;
  OpenHeaders(bytes, [&](const QwkHeadersFile& file) { found = file.Find(offset, fields); });
  return fields;
}

QwkHeaderFields Utf8Subject(const std::string& subject) {
  QwkHeaderFields fields;
  fields.utf8 = true;
  fields.subject = subject;
  return fields;
}

TEST(QwkHeadersTest, FieldsOfASection) {
  QwkHeaderFields full;
  full.utf8 = true;
  full.message_id = "<6F2A.general@blue.example>";
  full.in_reply_to = "<6F1E.general@blue.example>";
  full.sender = "Anna Amalia von Sachsen-Weimar-Eisenach";
  full.to = "Bert";
  // Holds both separators inside the value, so a parser that split at the last one, or at every
  // one, would fail.
  full.subject = "Re: Caf\xc3\xa9 = good: yes";
  full.when_written = "20261224235900-0500";
  full.has_conference = true;
  full.conference = 1203;
  QwkHeaderFields second;
  second.subject = "Second";
  QwkHeaderFields cp437_cut;
  // These bytes are not valid UTF-8. With no Utf8 key they must come back unchanged.
  cp437_cut.sender = "Gr\x81\xe1";
  // `found` is checked apart from the fields, because a missing section and a section without keys
  // give equal fields.
  struct Case {
    std::string label;
    std::string bytes;
    long long offset;
    bool found;
    QwkHeaderFields fields;
  };
  const Case cases[] = {
      {"every key, both separators, blanks and case",
       "[80]\r\nUtf8 = true\r\nmessage-id: <6F2A.general@blue.example>\r\n"
       "IN-REPLY-TO=<6F1E.general@blue.example>\r\n\tSender :  Anna Amalia von "
       "Sachsen-Weimar-Eisenach  \r\nTo: Bert\r\nSubject: Re: Caf\xc3\xa9 = good: yes\r\n"
       "WhenWritten: 20261224235900-0500\r\nConference: 1203\r\nX-FTN-PID: ignored\r\n"
       "; a comment\r\n\r\n",
       0x80, true, full},
      {"the second of two sections, LF ends, upper-case hex",
       "[80]\nSubject: First\n[A00]\nSubject: Second\n", 0xa00, true, second},
      {"a section asked for that the file has not", "[80]\nSubject: First\n", 0x100, false, {}},
      {"a key given twice counts the first time", "[80]\nSubject: Second\nSubject: Third\n", 0x80,
       true, second},
      {"Utf8 in other words", "[80]\nutf8: YES\nSubject: x\n", 0x80, true, Utf8Subject("x")},
      {"Utf8 neither true nor false", "[80]\nUtf8: maybe\nSubject: Second\n", 0x80, true, second},
      {"a conference number out of range", "[80]\nConference: 65536\nSubject: Second\n", 0x80, true,
       second},
      {"code page 437 bytes as they are", "[80]\nSender: Gr\x81\xe1\n", 0x80, true, cp437_cut},
      {"Ctrl-Z ends the file",
       "[80]\nSubject: Second\n\x1a[100]\nSubject: gone\n",
       0x100,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    bool found = false;
    // The comparison covers each member, so a value stored under the wrong key shows up even where
    // the expected one is right.
    EXPECT_EQ(Fields(c.bytes, c.offset, found), c.fields);
    EXPECT_EQ(found, c.found);
  }
}

// With 32 blocks, 0xf80 (3968) is the last header block and 0x1000 (4096) is just past the end;
// 0x81 (129) is no multiple of 128. The key lines under a refused section must add no reason of
// their own.
TEST(QwkHeadersTest, SectionsThatNameNoHeaderBlockArePassedOverWithTheReason) {
  struct Case {
    std::string bytes;
    std::size_t sections;
    // Empty when the bytes should give no reason.
    std::string first_reason;
  };
  const Case cases[] = {
      {"[0]\nSubject: the packet header\n", 0, "section [0] names no header block of MESSAGES.DAT"},
      {"[81]\nSubject: inside a block\n", 0, "section [81] names no header block of MESSAGES.DAT"},
      {"[F80]\nSubject: the last block\n", 1, ""},
      {"[1000]\nSubject: past the end\n", 0,
       "section [1000] names no header block of MESSAGES.DAT"},
      {"[ffffffffffffffffffff]\n", 0, "section [ffffffffffffffffffff] names no offset"},
      {"[-80]\n", 0, "section [-80] names no offset"},
      {"[\x1b[2J]\n", 0, "section [?[2J] names no offset"},  // no control reaches the log
      {"Subject: loose\n[80]\n", 1, "a line before the first section"},
      {"[80]\nno separator\n", 1, "a line of section [80] with no ':' or '='"},
      {"[80]\nSubject: a\nsubject: b\n", 1, "SUBJECT again in section [80]"},
      {"[80]\nConference: 12a\n", 1, "Conference of section [80] is no conference number"},
      {"[80]\nSubject: first\n[80]\nSubject: second\n", 1, "section [80] again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Read read = OpenHeaders(c.bytes, [](const QwkHeadersFile&) {});
    EXPECT_EQ(read.sections, c.sections);
    // Each case gives one reason at most, so a second one, from the same fault reported twice,
    // would fail here.
    EXPECT_EQ(read.passed_over_count, c.first_reason.empty() ? 0 : 1);
    EXPECT_EQ(read.passed_over.empty() ? "" : read.passed_over[0], c.first_reason);
  }
}

TEST(QwkHeadersTest, RepeatedSectionsKeepTheFirstAndCountNoMoreThanTheBlocks) {
  std::string bytes = "[80]\nSubject: first\n";
  // Each round adds two refused sections, a repeat of [80] and an offset past the two blocks, so
  // 5000 rounds make the 10000 counted below, of which only the first eight texts are kept.
  for (int k = 0; k < 5000; ++k) bytes += "[80]\nSubject: again\n[100]\nSubject: x\n";
  QwkHeaderFields fields;
  const Read read = OpenHeaders(
      bytes, [&](const QwkHeadersFile& file) { EXPECT_TRUE(file.Find(0x80, fields)); }, 2 * 128);
  EXPECT_EQ(fields.subject, "first");
  EXPECT_EQ(read.sections, 1u);  // [100] lies past two blocks
  EXPECT_EQ(read.passed_over_count, 10000);
  EXPECT_EQ(read.passed_over.size(), kQwkHeadersReasonsKept);
}

TEST(QwkHeadersTest, LongValuesAreCutOnAWholeCharacter) {
  const std::string cjk = "\xe6\x97\xa5";  // three bytes
  // 1023 letters and three bytes make 1026. The limit of 1024 falls after the first byte of the
  // character, so the whole character must go and 1023 bytes stay.
  const std::string long_utf8 = std::string(kQwkHeaderValueMax - 1, 'a') + cjk;
  // 1025 bytes without Utf8: here the cut is a plain one at 1024 and keeps the first of the two
  // last bytes.
  const std::string long_cp437 = std::string(kQwkHeaderValueMax - 1, 'a') + "\xe1\xe1";
  struct Case {
    std::string bytes;
    std::string subject;
  };
  const Case cases[] = {
      {"[80]\nUtf8: true\nSubject: " + long_utf8 + "\n", std::string(kQwkHeaderValueMax - 1, 'a')},
      // Utf8 may come after the value it applies to.
      {"[80]\nSubject: " + long_utf8 + "\nUtf8: true\n", std::string(kQwkHeaderValueMax - 1, 'a')},
      {"[80]\nSubject: " + long_cp437 + "\n", long_cp437.substr(0, kQwkHeaderValueMax)},
      // A line of megabytes is read in bounded memory and keeps its start.
      {"[80]\nSubject: " + std::string(4 << 20, 'z') + "\nTo: kept\n",
       std::string(kQwkHeaderValueMax, 'z')},
  };
  for (const Case& c : cases) {
    // Only the start of the bytes labels the case, or a failure would print megabytes.
    SCOPED_TRACE(c.bytes.substr(0, 40));
    QwkHeaderFields fields;
    const Read read = OpenHeaders(
        c.bytes, [&](const QwkHeadersFile& file) { EXPECT_TRUE(file.Find(0x80, fields)); });
    EXPECT_EQ(fields.subject, c.subject);
    // An assertion that stops the test, since the next line reads the first entry. Find parses the
    // section again, yet the reason must be there once.
    ASSERT_EQ(read.passed_over.size(), 1u);
    // The text names the limit, also where the value ended at 1023 to spare a character.
    EXPECT_EQ(read.passed_over[0], "SUBJECT of section [80] cut at 1024 bytes");
  }
}

TEST(QwkHeadersTest, WrittenSectionsReadBackAsTheirFields) {
  // A negative conference stands for none: has_conference is then false and the number 0, as the
  // reader leaves them.
  const auto fields = [](bool utf8, std::string to, std::string subject, std::string in_reply_to,
                         int conference) {
    QwkHeaderFields f;
    f.utf8 = utf8;
    f.to = std::move(to);
    f.subject = std::move(subject);
    f.in_reply_to = std::move(in_reply_to);
    f.has_conference = conference >= 0;
    f.conference = static_cast<std::uint16_t>(conference < 0 ? 0 : conference);
    return f;
  };
  const std::string cjk = "\xe6\x97\xa5";
  // `written` and `read` differ where the writer drops control bytes and outer blanks or cuts a
  // long value.
  struct Case {
    long long offset;
    QwkHeaderFields written;
    QwkHeaderFields read;
  };
  const Case cases[] = {
      {0x80, fields(false, "Anna Amalia von Sachsen-Weimar", "Caf\x82 = good: yes", "", 0),
       fields(false, "Anna Amalia von Sachsen-Weimar", "Caf\x82 = good: yes", "", 0)},
      {0xa80,
       fields(true, "Bert", "Re: Neighbours\xe2\x80\x99 noise complaint", "<6F1E@blue.example>", 3),
       fields(true, "Bert", "Re: Neighbours\xe2\x80\x99 noise complaint", "<6F1E@blue.example>",
              3)},
      // A line end in a value would end the line early and begin a key of its own.
      {0xf00, fields(false, "Bert\r\nUtf8: true", " \x1b[2Jmore ", "", -1),
       fields(false, "BertUtf8: true", "[2Jmore", "", -1)},
      {0x100, fields(true, "C", std::string(kQwkHeaderValueMax - 1, 'a') + cjk, "", 65535),
       fields(true, "C", std::string(kQwkHeaderValueMax - 1, 'a'), "", 65535)},
  };
  std::string bytes;
  // The offsets are not in rising order, 0x100 comes last, so finding all of them also depends on
  // the index being sorted.
  for (const Case& c : cases) bytes += WriteQwkHeadersSection(c.offset, c.written);
  // Looks at the text itself, as reading back would not notice an upper-case name or Utf8 further
  // down.
  EXPECT_NE(bytes.find("[a80]\nUtf8: true\n"), std::string::npos) << bytes.substr(0, 400);
  const Read read = OpenHeaders(bytes, [&](const QwkHeadersFile& file) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.offset);
      QwkHeaderFields got;
      EXPECT_TRUE(file.Find(c.offset, got));
      EXPECT_EQ(got, c.read);
    }
  });
  EXPECT_EQ(read.sections, std::size(cases));
  EXPECT_TRUE(read.passed_over.empty()) << read.passed_over[0];
}

TEST(QwkHeadersTest, OnlyARegularFileIsRead) {
  support::TestFolder folder;
  folder.Write("REAL.DAT", "[80]\nSubject: x\n");
  ASSERT_EQ(symlink((folder / "REAL.DAT").c_str(), (folder / "LINK.DAT").c_str()), 0);
  // Nothing ever writes to this FIFO, so an open that waited for a writer would hang the test.
  ASSERT_EQ(mkfifo((folder / "FIFO.DAT").c_str(), 0600), 0);
  for (const char* name : {"LINK.DAT", "FIFO.DAT", "MISSING.DAT"}) {
    SCOPED_TRACE(name);
    QwkHeadersFile file;
    // Starts as true, so that the false expected below can only come from Open.
    bool opened = true;
    const std::vector<int> errors =
        support::ErrorsOf([&] { opened = file.Open(folder / name, kMessagesSize); });
    EXPECT_FALSE(opened);
    // Each refusal must raise the run-time error once, neither silently nor twice.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(file.sections(), 0u);
  }
}

// The generator's packets: every message has its section, the full fields begin with the
// header's cut of them, and a UTF-8 message's fields are whole UTF-8 where its header's
// cut ends inside a character.
TEST(QwkHeadersTest, SectionsOfTheGeneratorsPacketNameEachMessage) {
  support::TestFolder folder;
  const std::string root = folder / "base";
  // Generates a packet and unpacks it with Python's zipfile module. The && leaves out the
  // unpacking when the generator fails, and the exit status then stops the test at the assertion
  // below.
  const std::string command = "python3 " + std::string(ROVIK_SOURCE_DIR) +
                              "/bench/make-qwk --root " + root +
                              " --messages 120 --boards 1 --packets 1 --plain --utf8 --threads" +
                              " 2>/dev/null && python3 -m zipfile -e " + root +
                              "/INBOUND/BLUEBBS.QWK " + (folder / "packet");
  ASSERT_EQ(std::system(command.c_str()), 0);
  QwkMessageReader messages;
  ASSERT_TRUE(messages.Open(folder / "packet/MESSAGES.DAT"));
  QwkHeadersFile headers;
  // The real size of MESSAGES.DAT sets the range of offsets accepted; a smaller number would
  // refuse the last sections.
  ASSERT_TRUE(headers.Open(folder / "packet/HEADERS.DAT",
                           static_cast<long long>(folder.Read("packet/MESSAGES.DAT").size())));
  EXPECT_EQ(headers.passed_over_count(), 0);
  std::size_t count = 0, utf8 = 0, cut_inside = 0, replies = 0;
  QwkMessage message;
  std::string why;
  while (messages.Next(message, why, false) == QwkMessageReader::Step::kMessage) {
    SCOPED_TRACE(messages.block());
    ++count;
    QwkHeaderFields fields;
    // A section is named by a byte offset, so the reader's block number is multiplied by the block
    // size.
    ASSERT_TRUE(headers.Find(messages.block() * static_cast<long long>(kQwkBlock), fields));
    // The header holds a cut form of the same subject, so the full one must begin with it byte for
    // byte, even where the cut splits a character.
    EXPECT_TRUE(fields.subject.starts_with(message.header.subject));
    EXPECT_TRUE(fields.sender.starts_with(message.header.from));
    EXPECT_FALSE(fields.message_id.empty());
    EXPECT_EQ(fields.conference, message.header.conference);
    if (!fields.in_reply_to.empty()) ++replies;
    // The checks below apply to UTF-8 messages only; the others need not hold valid UTF-8.
    if (!fields.utf8) continue;
    ++utf8;
    for (const std::string* value : {&fields.sender, &fields.to, &fields.subject}) {
      EXPECT_TRUE(platform::IsValidUtf8(*value));
    }
    if (!platform::IsValidUtf8(message.header.subject)) ++cut_inside;
  }
  // Each message found its section above, so equal counts mean that no section is left without a
  // message.
  EXPECT_EQ(headers.sections(), count);
  // These three keep the loop honest: a packet without UTF-8 texts, split characters or replies
  // would pass the checks above without testing them.
  EXPECT_GT(utf8, 0u);
  EXPECT_GT(cut_inside, 0u);
  EXPECT_GT(replies, 0u);
}

}  // namespace
}  // namespace msgbase
