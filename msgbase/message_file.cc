// Message files: building the lines writers put in, taking fields out of the lines read.
#include "msgbase/message_file.h"

#include "msgbase/number_text.h"
#include "platform/text_ops.h"

namespace msgbase {

bool IsKilled(std::string_view first_line) { return first_line == kKilledMarker; }

bool IsArrowLine(std::string_view line) { return platform::Left(line, 6) == "----->"; }

std::string DateAndTime(const std::tm& when) {
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%y %H:%M", &when);
  return text;
}

std::string DateAndTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateAndTime(local);
}

std::string NumberLine(float number, std::string_view date_and_time) {
  return platform::Concat(kNumberLabel, NumberText(number), " . ", date_and_time);
}

std::string ShownNumberLine(float number, std::string_view stored) {
  const int dot = platform::Instr(stored, ".");
  const std::string tail = dot > 1 ? platform::Mid(stored, dot - 1) : std::string(stored);
  return platform::Concat(kNumberLabel, NumberText(number), tail);
}

std::string MessageDate(std::string_view number_line) {
  return platform::Mid(number_line, platform::Instr(number_line, "-") - 2, 8);
}

std::string FieldOf(std::string_view header_line) {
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
  return dash == std::string_view::npos || dash < 2 ? std::string_view::npos : dash - 2;
}

}  // namespace

std::string DateOrEmpty(std::string_view number_line) {
  const std::size_t at = DateStart(number_line);
  return at == std::string_view::npos ? std::string() : std::string(number_line.substr(at, 8));
}

std::string TimeOrEmpty(std::string_view number_line) {
  const std::size_t at = DateStart(number_line);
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

std::string QuotePrefix(std::string_view recipient) {
  std::string prefix = platform::Left(recipient, 1);
  const int blank = platform::Instr(recipient, " ");
  if (blank > 0) prefix += platform::Mid(recipient, blank + 1, 1);
  return prefix + "> ";
}

std::vector<std::string> QuoteLine(std::string_view line, std::string_view prefix) {
  if (IsArrowLine(line)) return {};
  if (line.empty()) return {""};
  const std::string lead(prefix);
  if (line.size() > static_cast<size_t>(kQuoteWidth)) {
    return {lead + platform::Left(line, kQuoteWidth) + "-",
            lead + "-" + platform::Mid(line, kQuoteWidth + 1)};
  }
  return {lead + std::string(line)};
}

std::string ReplySubjectLine(std::string_view subject_line) {
  return "Subject: Re:" + FieldOf(subject_line);
}

std::string AttributionLine(std::string_view date, std::string_view recipient) {
  return "-----> In a message posted on <" + std::string(date) + "> " + std::string(recipient) +
         " wrote:";
}

std::vector<std::string> ClosingLines(std::string_view signature, std::string_view tagline) {
  if (signature.empty()) return {"", std::string(tagline)};
  return {"", std::string(signature), "", std::string(tagline)};
}

}  // namespace msgbase
