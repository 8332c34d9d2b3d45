// Message files: building the lines writers put in, taking fields out of the lines read.
#include "msgbase/message_file.h"

#include "msgbase/number_text.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"

namespace msgbase {

bool IsKilled(std::string_view first_line) { return first_line == kKilledMarker; }

bool IsArrowLine(std::string_view line) { return platform::Left(line, 6) == "----->"; }

std::string DateAndTime(const std::tm& when) {
  char text[32];
  // Every field is zero-padded to two digits, so the text is 14 characters: 8 of date, a blank, 5
  // of time. MessageDate and TimeOrEmpty cut at these fixed offsets, so a change of format must be
  // made there too.
  std::strftime(text, sizeof text, "%m-%d-%y %H:%M", &when);
  return text;
}

std::string DateAndTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateAndTime(local);
}

// The punctuation is what later reads go by: ShownNumberLine looks for the first "." and
// MessageDate for the first "-", so neither may turn up earlier in the line.
std::string NumberLine(float number, std::string_view date_and_time) {
  return platform::Concat(kNumberLabel, NumberText(number), " . ", date_and_time);
}

std::string ShownNumberLine(float number, std::string_view stored) {
  const int dot = platform::Instr(stored, ".");
  // Instr counts from 1 and gives 0 for no match, so `dot > 1` means there is a character before
  // the ".". For "7 . 03-15-94" the dot is at 3 and the tail is " . 03-15-94", its blank kept.
  const std::string tail = dot > 1 ? platform::Mid(stored, dot - 1) : std::string(stored);
  return platform::Concat(kNumberLabel, NumberText(number), tail);
}

std::string MessageDate(std::string_view number_line) {
  // With no "-", or one in the first two places, the start falls below 1, and that is what makes
  // Mid raise the error.
  return platform::Mid(number_line, platform::Instr(number_line, "-") - 2, 8);
}

std::string FieldOf(std::string_view header_line) {
  // A line shorter than the label makes the count negative, which raises the error; a line of just
  // the label gives a count of 0 and an empty field.
  return platform::Right(header_line, static_cast<int>(header_line.size()) - kLabelWidth);
}

std::string FieldOrEmpty(std::string_view header_line) {
  return header_line.size() > static_cast<std::size_t>(kLabelWidth)
             ? std::string(header_line.substr(kLabelWidth))
             : std::string();
}

namespace {

// Where the date of a number line begins: 2 characters before its first "-"; npos when the
// line holds no "-" from its third character on.
std::size_t DateStart(std::string_view number_line) {
  const std::size_t dash = number_line.find('-');
  // Only the first "-" is looked at. The test for `dash < 2` comes before the subtraction, which
  // would otherwise wrap around in the unsigned type.
  return dash == std::string_view::npos || dash < 2 ? std::string_view::npos : dash - 2;
}

}  // namespace

std::string DateOrEmpty(std::string_view number_line) {
  const std::size_t at = DateStart(number_line);
  return at == std::string_view::npos ? std::string() : std::string(number_line.substr(at, 8));
}

std::string TimeOrEmpty(std::string_view number_line) {
  const std::size_t at = DateStart(number_line);
  // From `at`, the date takes offsets 0 to 7, the blank 8, the hour 9 and 10, the ":" 11 and the
  // minutes 12 and 13, hence 14 characters. The length must be tested before the two characters
  // are indexed. Digits are not checked.
  if (at == std::string_view::npos || number_line.size() < at + 14 || number_line[at + 8] != ' ' ||
      number_line[at + 11] != ':') {
    return std::string();
  }
  return std::string(number_line.substr(at + 9, 5));
}

std::string ReplyRecipient(std::string_view from_line, std::string_view to_line,
                           std::string_view user_name) {
  const std::string author = FieldOf(from_line);
  return author == user_name ? FieldOf(to_line) : author;
}

namespace {

// The bytes of the character at `at`: one, or with `utf8` a whole UTF-8 character.
std::string_view CharacterAt(std::string_view text, std::size_t at, bool utf8) {
  // Reached for an empty name and for a name whose first blank is its last character; the initial
  // is then left out.
  if (at >= text.size()) return {};
  platform::Utf8Char c;
  if (utf8) platform::DecodeUtf8(text, at, c);
  return text.substr(at, c.length);
}

// Where a UTF-8 line is split for the quote: the bytes of its first kQuoteWidth columns;
// npos when the whole line fits.
std::size_t QuoteSplit(std::string_view line) {
  std::size_t columns = 0;
  platform::Utf8Char c;
  for (std::size_t at = 0; at < line.size(); at += c.length) {
    const bool whole = platform::DecodeUtf8(line, at, c);
    columns += whole ? static_cast<std::size_t>(platform::Utf8CharColumns(c.c)) : 1;
    // `at` is the start of the character that overflows, so a two-column character that would take
    // columns 75 and 76 goes whole to the second part.
    if (columns > static_cast<std::size_t>(kQuoteWidth)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string QuotePrefix(std::string_view recipient, bool utf8) {
  std::string prefix(CharacterAt(recipient, 0, utf8));
  const std::size_t blank = recipient.find(' ');
  if (blank != std::string_view::npos) prefix += CharacterAt(recipient, blank + 1, utf8);
  return prefix + "> ";
}

std::vector<std::string> QuoteLine(std::string_view line, std::string_view prefix, bool utf8) {
  if (IsArrowLine(line)) return {};
  if (line.empty()) return {""};
  const std::string lead(prefix);
  // Without `utf8` bytes are counted: a line of 76 gives 75 and 1. The second part is never split
  // again, so a line of 200 leaves 125 in it.
  const std::size_t split =
      utf8 ? QuoteSplit(line)
           : (line.size() > static_cast<size_t>(kQuoteWidth) ? static_cast<size_t>(kQuoteWidth)
                                                             : std::string_view::npos);
  if (split != std::string_view::npos) {
    return {lead + std::string(line.substr(0, split)) + "-",
            lead + "-" + std::string(line.substr(split))};
  }
  return {lead + std::string(line)};
}

std::string ReplySubjectLine(std::string_view subject_line) {
  return "Subject: Re:" + FieldOf(subject_line);
}

std::string BoardReplySubjectLine(std::string_view subject_line) {
  const std::string field = FieldOf(subject_line);
  // The view points into `field`, which must stay a named string: a view of FieldOf's temporary
  // result would dangle.
  std::string_view subject = field;
  // Blanks go before each test, so stacked prefixes are all removed: "RE: re:Lunch" becomes
  // "re:Lunch", then "Lunch". A subject of only "Re:" ends up empty.
  for (;;) {
    while (subject.starts_with(' ')) subject.remove_prefix(1);
    if (subject.size() < 3 || platform::Upper(subject.substr(0, 3)) != "RE:") break;
    subject.remove_prefix(3);
  }
  return platform::Concat("Subject: Re: ", subject);
}

namespace {

// The bytes of the character that begins the text (a byte of no UTF-8 alone), and in
// `columns` the columns it takes.
std::size_t FirstCharacter(std::string_view text, bool utf8, std::size_t& columns) {
  std::size_t bytes = 1;
  if (utf8) {
    // Bytes of the form 10xxxxxx continue a character. At least one byte is returned, which keeps
    // WrapAtWords moving forward.
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
      ++bytes;
    }
  }
  columns = utf8 ? platform::Utf8Columns(text.substr(0, bytes)) : 1;
  return bytes;
}

std::size_t Columns(std::string_view text, bool utf8) {
  return utf8 ? platform::Utf8Columns(text) : text.size();
}

}  // namespace

std::vector<std::string> WrapAtWords(std::string_view line, std::size_t width, bool utf8) {
  std::vector<std::string> rows;
  std::string_view rest = line;
  for (;;) {
    // The longest start of whole characters that fits, and the last blank in it.
    std::size_t fit = 0;
    std::size_t used = 0;
    std::size_t blank = std::string_view::npos;
    while (fit < rest.size()) {
      std::size_t columns = 0;
      const std::size_t bytes = FirstCharacter(rest.substr(fit), utf8, columns);
      // Stopping before the character is recorded keeps `blank` below `fit`, so the blank found
      // lies inside the row.
      if (used + columns > width) break;
      if (rest[fit] == ' ') blank = fit;
      used += columns;
      fit += bytes;
    }
    if (fit == rest.size()) {
      rows.emplace_back(rest);
      return rows;
    }
    // A blank right at `fit` means the last word ends at the edge and stays. Otherwise the row
    // goes back to its last blank: "aaa bbb" at width 5 fits "aaa b", cuts at 3 and gives "aaa"
    // and "bbb".
    std::size_t cut = rest[fit] == ' ' || blank == std::string_view::npos ? fit : blank;
    std::size_t end = cut;
    while (end > 0 && rest[end - 1] == ' ') --end;
    // "  abcdef" at width 5 has its last blank at 1 with nothing but blanks before it; the cut
    // moves to 5, giving "  abc" and "def" instead of an empty row.
    if (end == 0) end = cut = fit;  // only blanks before the break: the row is cut where it ends
    if (cut == 0) {                 // a character wider than the row: a row of its own
      std::size_t columns = 0;
      // Without this nothing would be taken from `rest` and the loop would not end.
      end = cut = FirstCharacter(rest, utf8, columns);
    }
    rows.emplace_back(rest.substr(0, end));
    rest.remove_prefix(cut);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    // Blanks that ended the line are gone by now, so they add no empty row.
    if (rest.empty()) return rows;
  }
}

std::vector<std::string> BoardQuoteLine(std::string_view line, std::string_view prefix, bool utf8) {
  if (IsArrowLine(line)) return {};
  // WrapAtWords would give one empty row here, which would then get the prefix.
  if (line.empty()) return {""};
  const std::size_t prefix_columns = Columns(prefix, utf8);
  // The prefix "JS> " takes 4 columns and leaves 75. The comparison keeps the unsigned subtraction
  // from wrapping; with a prefix of 78 columns or more the width stays 1, and rows may then pass
  // the limit.
  const std::size_t width =
      prefix_columns + 1 < kBoardQuoteWidth ? kBoardQuoteWidth - prefix_columns : 1;
  std::vector<std::string> rows = WrapAtWords(line, width, utf8);
  for (std::string& row : rows) row.insert(0, prefix);
  return rows;
}

std::string AttributionLine(std::string_view date, std::string_view recipient) {
  // The start must keep matching IsArrowLine, or a reply to this reply would quote the line as
  // text.
  return "-----> In a message posted on <" + std::string(date) + "> " + std::string(recipient) +
         " wrote:";
}

std::vector<std::string> ClosingLines(std::string_view signature, std::string_view tagline) {
  if (signature.empty()) return {"", std::string(tagline)};
  return {"", std::string(signature), "", std::string(tagline)};
}

}  // namespace msgbase
