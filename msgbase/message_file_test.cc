/*
 * Pins down the single-line text rules of a message: composing and showing the number line,
 * cutting names, date and time out of stored lines, and building the quotes, subject and closing
 * lines of a reply. Many tests walk a table of rows, with SCOPED_TRACE naming the row that fails.
 * Calls that may raise a run-time error run inside ErrorsOf, whose result is compared as a list of
 * codes, empty when nothing was raised. Each test builds its own input, so their order does not
 * matter.
 */
#include "msgbase/message_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Lines = std::vector<std::string>;

using support::ErrorsOf;

TEST(NumberLineTest, BuildsLabelNumberSeparatorAndClock) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so month 11 comes out as "12".
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 1;
  when.tm_hour = 9;
  when.tm_min = 5;
  EXPECT_EQ(DateAndTime(when), "12-01-26 09:05");
  // Year 100 of std::tm has to come out as the two digits "00". Day and minute keep their values
  // from above, hence the "01" and the ":05".
  when.tm_year = 2000 - 1900;
  when.tm_mon = 0;
  when.tm_hour = 23;
  EXPECT_EQ(DateAndTime(when), "01-01-00 23:05");

  const std::string line = NumberLine(12, "12-01-26 09:05");
  EXPECT_EQ(line, " Msg No: 12 . 12-01-26 09:05");
  // 9 for the label with its blanks, 2 for the number, 3 for " . " and 14 for the clock.
  EXPECT_EQ(line.size(), 28u);
  EXPECT_EQ(NumberLine(1, "12-01-26 09:05"), " Msg No: 1 . 12-01-26 09:05");
  // The widest number a QWK board gives stays whole.
  EXPECT_EQ(NumberLine(9999999, "12-01-26 09:05"), " Msg No: 9999999 . 12-01-26 09:05");
}

// The stored number is replaced by the given one: the label and the number come first, then the
// stored line from one character before its first ".". That character is normally the blank of " .
// "; when the line starts with ".", there is none to take.
TEST(NumberLineTest, ShownFormCarriesTheFilesNumber) {
  struct Row {
    float number;
    const char* stored;
    const char* shown;
  } rows[] = {
      {12, " Msg No: 7 . 12-01-26 10:00", " Msg No: 12 . 12-01-26 10:00"},
      {3, " Msg No: 3 . 12-01-26 10:00(Mailed)", " Msg No: 3 . 12-01-26 10:00(Mailed)"},
      // Without a "." the stored line is appended whole.
      {4, " Msg No: 9 12-01-26", " Msg No: 4 Msg No: 9 12-01-26"},
      {4, ".5 12-01-26", " Msg No: 4.5 12-01-26"},
      {5, "", " Msg No: 5"},
      // Only the character before the first "." comes along.
      {6, "Msg 1.2.3", " Msg No: 61.2.3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    EXPECT_EQ(ShownNumberLine(row.number, row.stored), row.shown);
  }
}

// The date is found by position alone: with the first "-" at index p, the text is the 8 characters
// from p - 2. In " Msg No:-4 . 12-01-26" p is 8, so the cut starts at the "o" and the real date is
// missed.
TEST(MessageDateTest, EightCharactersFromTwoBeforeTheFirstHyphen) {
  struct Row {
    const char* line;
    const char* date;
  } rows[] = {
      {" Msg No: 12 . 12-01-26 10:00", "12-01-26"},
      {" Msg No: 3 . 1-2-3", " 1-2-3"},       // shorter than 8 behind its start
      {" Msg No:-4 . 12-01-26", "o:-4 . 1"},  // a negative stored number holds the first "-"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(MessageDate(row.line), row.date);
  }
}

TEST(MessageDateTest, LineWithoutRoomBeforeAHyphenIsIllegalFunctionCall) {
  // The first line has no "-" at all; the second has it at index 1, so two characters before it
  // would lie outside the line.
  for (const char* line : {" Msg No: 12 . 12/01/26", "1-2"}) {
    SCOPED_TRACE(line);
    // Starting from "x" shows that the call still returns after the error and hands back an empty
    // text.
    std::string date = "x";
    EXPECT_EQ(ErrorsOf([&] { date = MessageDate(line); }), std::vector<int>{5});
    EXPECT_EQ(date, "");
  }
}

// The label is 9 characters wide, and the field is whatever follows, blanks included. A line of
// exactly 9 gives an empty field; "   From:" has only 8 and raises error 5.
TEST(FieldTest, NameIsTheLineWithoutItsLabel) {
  EXPECT_EQ(FieldOf("   From: John Smith"), "John Smith");
  EXPECT_EQ(FieldOf("     To:  padded  "), " padded  ");
  EXPECT_EQ(FieldOf("   From: "), "");
  EXPECT_EQ(FieldOf("XXXXXXXXYour label"), "our label");  // labels are never checked
  EXPECT_EQ(ErrorsOf([] { FieldOf("   From:"); }), std::vector<int>{5});
}

// The lists and the packer read every file as far as it goes: where the strict reads raise
// error 5 they get "", and elsewhere the same text.
TEST(LenientReadTest, GivesTheStrictReadsTextOrEmptyWithoutAnError) {
  struct Row {
    const char* line;
    const char* field;
    const char* date;
    // Filled only when a full date is followed by a blank and a complete hh:mm with its colon.
    const char* time;
  } rows[] = {
      {" Msg No: 12 . 12-01-26 10:00(Mailed)", "12 . 12-01-26 10:00(Mailed)", "12-01-26", "10:00"},
      {"   From: John Smith", "John Smith", "", ""},
      {"   From: ", "", "", ""},
      {"   From:", "", "", ""},
      {"", "", "", ""},
      {" Msg No: 3 . 1-2-3", "3 . 1-2-3", " 1-2-3", ""},                    // a date shorter than 8
      {" Msg No: 3 . 12-01-26 10:0", "3 . 12-01-26 10:0", "12-01-26", ""},  // time cut short
      {" Msg No: 3 . 12-01-26-10:00", "3 . 12-01-26-10:00", "12-01-26", ""},
      {" Msg No: 3 . 12-01-26 10.00", "3 . 12-01-26 10.00", "12-01-26", ""},
      {"1-2 03:04 05:06", " 05:06", "", ""},  // the first "-" too near the start
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string field, date, time;
    EXPECT_EQ(ErrorsOf([&] {
                field = FieldOrEmpty(row.line);
                date = DateOrEmpty(row.line);
                time = TimeOrEmpty(row.line);
              }),
              std::vector<int>{});
    EXPECT_EQ(field, row.field);
    EXPECT_EQ(date, row.date);
    EXPECT_EQ(time, row.time);
    std::string strict_field, strict_date;
    // Both strict reads share one list of errors, and the second still runs after the first has
    // raised one.
    const std::vector<int> errors = ErrorsOf([&] {
      strict_field = FieldOf(row.line);
      strict_date = MessageDate(row.line);
    });
    EXPECT_EQ(strict_field, field);
    EXPECT_EQ(strict_date, date);
    // The list is empty only if both reads succeed: the line covers the 9-character label, and a
    // date was found. "   From: John Smith" passes the first condition but has no "-", so an error
    // is expected.
    EXPECT_EQ(errors.empty(), std::string_view(row.line).size() >= 9 && *row.date != '\0');
  }
}

TEST(ReplyTest, RecipientIsTheAuthorUnlessTheUserWroteIt) {
  EXPECT_EQ(ReplyRecipient("   From: Anna Berg", "     To: All", "Test User"), "Anna Berg");
  EXPECT_EQ(ReplyRecipient("   From: Test User", "     To: Anna Berg", "Test User"), "Anna Berg");
  // The comparison is exact.
  EXPECT_EQ(ReplyRecipient("   From: test user", "     To: Anna Berg", "Test User"), "test user");
  // An empty author equals an empty user name, so the To line is used here as well.
  EXPECT_EQ(ReplyRecipient("   From: ", "     To: All", ""), "All");
}

// The prefix takes the first character and the one behind the first blank, without trimming. So
// "Anna M Berg" gives "AM", a trailing blank adds nothing, and a leading blank is itself the first
// initial.
TEST(ReplyTest, QuotePrefixFromInitials) {
  struct Row {
    const char* recipient;
    const char* prefix;
  } rows[] = {
      {"John Smith", "JS> "},  {"Smith", "S> "},  {"", "> "},
      {"Anna M Berg", "AM> "}, {"Smith ", "S> "}, {" Smith", " S> "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.recipient);
    EXPECT_EQ(QuotePrefix(row.recipient), row.prefix);
  }
}

TEST(ReplyTest, QuotingRules) {
  const std::string l75(75, 'a');
  const std::string l76 = l75 + "b";
  const std::string l200 = std::string(75, 'c') + std::string(125, 'd');
  struct Row {
    const char* name;
    std::string line;
    // An empty list means the line is dropped from the quote; a list with one empty text means it
    // stays as an empty line.
    Lines quoted;
  } rows[] = {
      {"plain", "Hello there", {"JS> Hello there"}},
      {"empty line gets no prefix", "", {""}},
      {"tagline", kEnterTagline, {}},
      {"bare arrow", "----->", {}},
      {"short of an arrow", "---->x", {"JS> ---->x"}},
      {"old quote", "AB> earlier", {"JS> AB> earlier"}},
      {"blank line keeps its prefix", " ", {"JS>  "}},
      {"75", l75, {"JS> " + l75}},
      {"76", l76, {"JS> " + l75 + "-", "JS> -b"}},
      {"200 split once",
       l200,
       {"JS> " + std::string(75, 'c') + "-", "JS> -" + std::string(125, 'd')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QuoteLine(row.line, "JS> "), row.quoted);
  }
  // The split happens once, at 75: the second piece holds the prefix, a "-" and all 125 remaining
  // characters, however long that gets.
  EXPECT_EQ(QuoteLine(l200, "JS> ")[1].size(), 4u + 126u);
}

TEST(ReplyTest, Utf8QuotingCountsColumnsAndKeepsCharactersWhole) {
  // Each initial here takes two bytes in UTF-8; cutting single bytes would leave broken
  // characters.
  EXPECT_EQ(QuotePrefix("\u0141ukasz \u017b\u00f3\u0142\u0107", true), "\u0141\u017b> ");
  EXPECT_EQ(QuotePrefix("\u6771\u4eac", true), "\u6771> ");
  const std::string dashes = "\u2014";
  std::string l75;
  for (int k = 0; k < 75; ++k) l75 += dashes;  // 225 bytes, 75 columns
  const std::string wide37 = [] {
    std::string text;
    // One more wide character would make 76 columns and is moved on, while a narrow one fills the
    // row to exactly 75.
    for (int k = 0; k < 37; ++k) text += "\u6771";  // 74 columns
    return text;
  }();
  struct Row {
    const char* name;
    std::string line;
    Lines quoted;
  } rows[] = {
      {"75 columns of 3 bytes", l75, {"> " + l75}},
      {"76 columns", l75 + "x", {"> " + l75 + "-", "> -x"}},
      // A wide character that would stand in columns 75 and 76 goes to the second line.
      {"wide over the edge", wide37 + "\u4eac", {"> " + wide37 + "-", "> -\u4eac"}},
      {"74 wide columns and one", wide37 + "a", {"> " + wide37 + "a"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QuoteLine(row.line, "> ", true), row.quoted);
  }
}

TEST(ReplyTest, SubjectAndAttribution) {
  EXPECT_EQ(ReplySubjectLine("Subject: Hello"), "Subject: Re:Hello");
  // This form puts "Re:" behind the label without looking at what is there, so prefixes pile up.
  EXPECT_EQ(ReplySubjectLine("Subject: Re:Hello"), "Subject: Re:Re:Hello");
  EXPECT_EQ(ReplySubjectLine("Subject: "), "Subject: Re:");
  EXPECT_EQ(AttributionLine("12-01-26", "Anna Berg"),
            "-----> In a message posted on <12-01-26> Anna Berg wrote:");
  EXPECT_TRUE(IsArrowLine(AttributionLine("12-01-26", "")));
}

// A leading run of "re:" in any case, with the blanks around it, is replaced by a single "Re: ".
// "Rebuild:" is kept since no colon follows its "Re".
TEST(ReplyTest, BoardSubjectHasOneReAndABlank) {
  const struct {
    const char* line;
    const char* reply;
  } rows[] = {
      {"Subject: Hard disk crash", "Subject: Re: Hard disk crash"},
      {"Subject: Re:Re: Hard disk crash", "Subject: Re: Hard disk crash"},
      {"Subject: Re:RE: Mixed case", "Subject: Re: Mixed case"},
      {"Subject:  re:  rE:Spaced", "Subject: Re: Spaced"},
      {"Subject: Rebuild: Re: stays", "Subject: Re: Rebuild: Re: stays"},  // no prefix
      {"Subject: Re:", "Subject: Re: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(BoardReplySubjectLine(row.line), row.reply);
  }
}

// Blanks that open the line are kept and are no place to break, or the first row would be empty. A
// word longer than the row is cut at the width, and a character wider than the row still gets a
// row of its own, so the wrapping always moves forward.
TEST(WrapTest, RowsBreakAtTheLastBlankThatFits) {
  // Four of these words with three blanks take 19 columns; a fifth would need 24, one more than
  // the row of 23.
  const std::string cafe = "caf\xc3\xa9";   // 5 bytes, 4 columns
  const std::string wide = "\xe6\xbc\xa2";  // 3 bytes, 2 columns
  const struct {
    std::string line;
    std::size_t width;
    bool utf8;
    Lines rows;
  } cases[] = {
      {"", 10, false, {""}},
      {"one two three", 13, false, {"one two three"}},
      {"one two three", 9, false, {"one two", "three"}},
      {"one two   three", 7, false, {"one two", "three"}},  // the blanks at the break go
      {"  indented words here", 11, false, {"  indented", "words here"}},
      {"abcdefghijkl xy", 5, false, {"abcde", "fghij", "kl xy"}},  // a word past the row
      {"   abcdefgh", 5, false, {"   ab", "cdefg", "h"}},
      // Columns, not bytes: four of them and their blanks take 19 columns in 23 bytes.
      {cafe + " " + cafe + " " + cafe + " " + cafe + " " + cafe,
       23,
       true,
       {cafe + " " + cafe + " " + cafe + " " + cafe, cafe}},
      {wide + wide + wide, 5, true, {wide + wide, wide}},  // no character cut in two
      {wide, 1, true, {wide}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " in " + std::to_string(c.width));
    EXPECT_EQ(WrapAtWords(c.line, c.width, c.utf8), c.rows);
  }
}

TEST(ReplyTest, BoardQuoteWrapsAtWordsWithinTheRow) {
  std::string long_line = "word";
  for (int k = 1; k < 35; ++k) long_line += " word";  // 174 characters
  const Lines quoted = BoardQuoteLine(long_line, "JS> ", false);
  ASSERT_EQ(quoted.size(), 3u);
  for (const std::string& row : quoted) {
    EXPECT_LE(row.size(), static_cast<std::size_t>(kBoardQuoteWidth)) << row;
    // Continuation rows carry the prefix again and no "-", unlike the pieces QuoteLine makes.
    EXPECT_TRUE(row.starts_with("JS> word")) << row;
    EXPECT_TRUE(row.ends_with("word")) << row;
  }
  EXPECT_EQ(BoardQuoteLine("-----> tagline", "JS> ", false), Lines{});
  EXPECT_EQ(BoardQuoteLine("", "JS> ", false), Lines{""});
  // A UTF-8 line of 76 characters in 152 bytes stays whole behind a prefix of 3.
  std::string accented;
  // With the prefix this is 79 columns but 155 bytes, so the row stays whole only if columns are
  // counted.
  for (int k = 0; k < 76; ++k) accented += "\xc3\xa9";
  EXPECT_EQ(BoardQuoteLine(accented, "A> ", true), Lines{"A> " + accented});
}

TEST(ClosingLinesTest, SignatureOnlyWhenNotEmpty) {
  EXPECT_EQ(ClosingLines("", kEnterTagline), (Lines{"", kEnterTagline}));
  // A signature of blanks is not empty: it is kept as given, with an empty line on either side.
  EXPECT_EQ(ClosingLines("  ", kReplyTagline), (Lines{"", "  ", "", kReplyTagline}));
  EXPECT_EQ(ClosingLines("-- Jan", kEnterTagline), (Lines{"", "-- Jan", "", kEnterTagline}));
}

TEST(KilledTest, OnlyTheExactWordMarksAKilledMessage) {
  EXPECT_TRUE(IsKilled("Killed"));
  // Case and surrounding blanks both count, so a near match leaves the message alive.
  for (const char* line : {"", "killed", "Killed ", " Killed", "KILLED"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(IsKilled(line));
  }
}

}  // namespace
}  // namespace msgbase
