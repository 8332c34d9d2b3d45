// Mail as the tests write it and expect it, spelled here once: lines joined by CR LF, the
// END line, messages as they lie in a base, bag texts, and the files of a folder. The
// tests spell the formats themselves rather than take them from the code under test.
#ifndef TESTS_SUPPORT_MAIL_H_
#define TESTS_SUPPORT_MAIL_H_

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace support {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // relative path, bytes

// 33 blanks and "*** END ***": the line that ends a message in a bag text.
inline const std::string kEndText = std::string(33, ' ') + "*** END ***";

// The lines, each ended by CR LF.
inline std::string Crlf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A message as it lies in a base: written here by the test user, or from the network
// ("(Mailed)" on its number line).
inline Lines StoredMessage(int n, const std::string& subject, bool mailed,
                           const Lines& body = {"Hello"}) {
  Lines lines = {"",
                 " Msg No: " + std::to_string(n) + " . 12-01-26 10:00" + (mailed ? "(Mailed)" : ""),
                 "   From: " + std::string(mailed ? "Anna Berg" : "Test User"),
                 "     To: All",
                 "Subject: " + subject,
                 ""};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// A bag text: six head lines, the second naming the bag, then the lines given.
inline std::string BagText(const Lines& lines, const std::string& title = "Mail bag",
                           const std::string& packed = "02-14-96 04:00") {
  Lines text = {"",
                "        " + title,
                "   Packed: " + packed,
                "   For: Test User",
                "   Messages: some",
                std::string(79, '=')};
  text.insert(text.end(), lines.begin(), lines.end());
  return Crlf(text);
}

// Every file under the folder (a host path), by its path relative to it, with its bytes;
// empty when the folder is not there.
inline Files FilesUnder(const std::string& folder) {
  namespace fs = std::filesystem;
  Files files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = support::ReadFile(entry.path().string());
    }
  }
  return files;
}

// The names of the entries of a folder, sorted; none when it is not there.
inline std::vector<std::string> NamesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace support

#endif  // TESTS_SUPPORT_MAIL_H_
