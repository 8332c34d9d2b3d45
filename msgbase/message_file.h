// Message files: the five header lines, the body and the closing lines, and the rules by
// which writers build those lines and readers take fields back out of them.
#ifndef MSGBASE_MESSAGE_FILE_H_
#define MSGBASE_MESSAGE_FILE_H_

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

// Line 1 of a killed message, in place of the blank line; the whole line must match.
inline constexpr char kKilledMarker[] = "Killed";

// The label that begins line 2, the number line: a blank, "Msg No:" and no blank behind it.
inline constexpr char kNumberLabel[] = " Msg No:";

// The labels of lines 3 to 5, each 9 characters wide.
inline constexpr char kFromLabel[] = "   From: ";
inline constexpr char kToLabel[] = "     To: ";
inline constexpr char kSubjectLabel[] = "Subject: ";
inline constexpr int kLabelWidth = 9;

// The last line of a message written by enter and by reply; they differ in one letter.
inline constexpr char kEnterTagline[] = "-----> Rovik v2.00 [Marovia Quellan's WorkShop]";
inline constexpr char kReplyTagline[] = "-----> Rovik v2.00 [Marovia Quellan's Workshop]";

// Quoted lines longer than this are split once.
inline constexpr int kQuoteWidth = 75;

// True when the first line of a message file marks it as killed.
bool IsKilled(std::string_view first_line);

// Taglines and attribution lines begin with "----->"; quoting leaves them out.
bool IsArrowLine(std::string_view line);

// "mm-dd-yy hh:mm" of a moment of local time.
std::string DateAndTime(const std::tm& when);
// The same for the system clock now.
std::string DateAndTimeNow();

// The number line of a new message: the label, the number text, " . " and date and time.
std::string NumberLine(float number, std::string_view date_and_time);

// The number line as shown for the message filed as `number`: the label and the number's
// text, then the stored line from the character before its first "." to its end. A stored
// line without a "." (or one that begins with it) is appended whole.
std::string ShownNumberLine(float number, std::string_view stored);

// The 8 characters of a number line that begin 2 characters before its first "-". A line
// without a "-" in its third place or later is error 5 and gives "".
std::string MessageDate(std::string_view number_line);

// The name or subject of a From, To or Subject line: the line without its 9-character label.
// A line shorter than the label is error 5 and gives "".
std::string FieldOf(std::string_view header_line);

// The lenient reads, for the lists and the packer, which go on past a file that breaks the
// layout: what FieldOf and MessageDate give, with no error where they raise error 5.
std::string FieldOrEmpty(std::string_view header_line);
std::string DateOrEmpty(std::string_view number_line);
// The "hh:mm" behind that date when the line holds "mm-dd-yy hh:mm" there (a blank after the
// date, a ":" after the hour); "" otherwise.
std::string TimeOrEmpty(std::string_view number_line);

// The addressee of a reply: the author of the message replied to, or, when that is the user
// (compared exactly), the message's own addressee.
std::string ReplyRecipient(std::string_view from_line, std::string_view to_line,
                           std::string_view user_name);

// The initials of the recipient and "> ": the first character and the one right behind the
// first blank ("JS> " for John Smith, "S> " for Smith, "> " for no name). With `utf8` the
// name is UTF-8 and its characters are taken whole.
std::string QuotePrefix(std::string_view recipient, bool utf8 = false);

// The lines that one line of the message replied to gives in the quote: none for an arrow
// line, an empty line for an empty one, two for a line longer than 75 characters (split
// once, the first part ending and the rest beginning with "-"), else the prefixed line.
// With `utf8` the line is UTF-8: its characters count as the columns they are shown in,
// and the split comes between two of them.
std::vector<std::string> QuoteLine(std::string_view line, std::string_view prefix,
                                   bool utf8 = false);

// "Subject: Re:" directly followed by the subject of the message replied to.
std::string ReplySubjectLine(std::string_view subject_line);

// The same as boards expect it: "Subject: Re: " and the subject without the "Re:" prefixes it
// has already (any case, with blanks after the colon or none).
std::string BoardReplySubjectLine(std::string_view subject_line);

// The line cut at word boundaries into rows of at most `width` columns: a row ends at the
// last blank that fits, the blanks at the break going; a word longer than a row is cut where
// the row ends. An empty line is one empty row. Columns count characters as shown: for a
// UTF-8 text (`utf8`) as Utf8Columns counts them, whole characters kept together; else one
// a byte.
std::vector<std::string> WrapAtWords(std::string_view line, std::size_t width, bool utf8);

// Board quotes are as wide as this with their prefix.
inline constexpr int kBoardQuoteWidth = 79;
// QuoteLine as boards expect it: none for an arrow line, an empty line for an empty one,
// else the line wrapped at words so that each row with the prefix takes at most
// kBoardQuoteWidth columns, each row prefixed.
std::vector<std::string> BoardQuoteLine(std::string_view line, std::string_view prefix, bool utf8);

// The line above the quote that names where it comes from.
std::string AttributionLine(std::string_view date, std::string_view recipient);

// What follows the body of a new message: a blank line, the signature and a blank line when
// the signature is not empty (a line of blanks is not empty), and the tagline.
std::vector<std::string> ClosingLines(std::string_view signature, std::string_view tagline);

}  // namespace msgbase

#endif  // MSGBASE_MESSAGE_FILE_H_
