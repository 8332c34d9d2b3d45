// The paths of a message base, built from its names.
#include "msgbase/base_names.h"

#include <cctype>
#include <cstdio>

#include "msgbase/number_text.h"
#include "platform/text_ops.h"

namespace msgbase {

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '\\';
  path += name;
  return path;
}

std::string RootPath(std::string_view root, std::string_view name) { return InFolder(root, name); }

std::string AreaDirectoryPath(std::string_view root) { return RootPath(root, kAreaDirectoryFile); }

// Root "C:\BASE" and folder "GENERAL" give "C:\BASE\MESSAGE\GENERAL".
std::string AreaFolderPath(std::string_view root, std::string_view folder) {
  return InFolder(RootPath(root, kMessageFolder), folder);
}

std::string MessageFileName(float n) { return Digits(n) + kMessageExtension; }

bool ParseMessageFileName(std::string_view name, float* n) {
  // Above seven digits a number's text is no longer its digits alone ("1E+07").
  constexpr std::size_t kMostDigits = 7;
  const std::string_view extension = kMessageExtension;
  // At least one character must precede the extension, which also keeps the subtraction below from
  // wrapping and front() valid.
  if (name.size() <= extension.size()) return false;
  const std::string_view digits = name.substr(0, name.size() - extension.size());
  if (platform::Upper(name.substr(digits.size())) != extension) return false;
  // Refusing a leading zero rules out "0.MSG" as well as "01.MSG", so each number has one accepted
  // spelling apart from case.
  if (digits.size() > kMostDigits || digits.front() == '0') return false;
  // Seven digits reach 9999999 at most, below 2^24, so the value fits a long and the float holds
  // it exactly.
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *n = static_cast<float>(value);
  return true;
}

std::string MessagePath(std::string_view root, std::string_view folder, float n) {
  return InFolder(AreaFolderPath(root, folder), MessageFileName(n));
}

std::string BagFileName(std::string_view stem) { return std::string(stem) + kBagExtension; }

std::string BagTextName(std::string_view stem) { return std::string(stem) + kBagTextExtension; }

// The last dot must have a stem before it and exactly three characters after it: in "AREA.007" the
// dot is at 4 and the size is 8. The size test comes before the digit tests, so their indexing
// stays in range.
bool IsFiledSegmentName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.size() == dot + 4 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 1])) != 0 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 2])) != 0 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 3])) != 0;
}

// Two digits is a minimum width: k = 3 gives "03", while k = 100 gives "100".
std::string PackerRepScratchName(std::string_view stem, std::size_t k) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%02zu", k);
  return std::string(stem) + digits;
}

std::string RepFileName(std::string_view board_id) { return std::string(board_id) + kRepExtension; }

}  // namespace msgbase
