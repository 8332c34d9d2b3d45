// The fault tests' QWK delivery: the generator's packets in a new base and what filing them
// must give, for the distributor's fault and power-cut tests.
#ifndef TESTS_FAULT_QWK_DELIVERY_H_
#define TESTS_FAULT_QWK_DELIVERY_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fault/fault_base.h"
#include "tests/support/test_files.h"

namespace fault {

// What filing the generator's packets must give: the message files exactly, and the
// lines of each side file. A side file may hold a line twice (a run undone after writing
// it, whose message the next run files again, writes it again: the later line counts and
// says the same), so its lines are compared as a set.
struct QwkDelivery {
  std::string root;
  Files messages;                                      // the message files, MESSAGE/...
  std::map<std::string, std::set<std::string>> sides;  // MESSAGE/<folder>.QWK: lines
  std::vector<std::string> packets;                    // as the generator named them
};

// The packets of today's boards: HEADERS.DAT with UTF-8 messages, message ids and replies
// that change the subject, Ctrl-A codes, bulletins and conference numbers of four digits.
inline constexpr char kBoardsOptions[] = "--utf8 --threads --ctrl-a --bulletins --wide-numbers";

inline QwkDelivery MakeQwkDelivery(const std::string& root, int messages, int seed = 3,
                                   const std::string& options = "") {
  QwkDelivery delivery;
  delivery.root = root;
  const std::string command = "python3 " + std::string(ROVIK_SOURCE_DIR) +
                              "/bench/make-qwk --root " + root + " --messages " +
                              std::to_string(messages) + " --seed " + std::to_string(seed) + " " +
                              options + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  for (const auto& [path, bytes] : support::ReadFloorManifest(root + ".floor")) {
    delivery.messages["MESSAGE/" + path] = bytes;
  }
  std::ifstream side(root + ".side");
  for (std::string line; std::getline(side, line);) {
    const size_t blank = line.find(' ');
    delivery.sides["MESSAGE/" + line.substr(0, blank)].insert(line.substr(blank + 1) + "\r");
  }
  for (const auto& entry : std::filesystem::directory_iterator(root + "/INBOUND")) {
    delivery.packets.push_back(entry.path().filename().string());
  }
  return delivery;
}

// The lines of the side files of the base, as sets.
inline std::map<std::string, std::set<std::string>> Sides(const Files& files) {
  std::map<std::string, std::set<std::string>> sides;
  for (const auto& [path, bytes] : files) {
    if (!path.ends_with(".QWK")) continue;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) sides[path].insert(line);
  }
  return sides;
}

inline Files MessageFiles(const std::string& root) {
  Files files;
  for (const auto& [path, bytes] : FilesUnder(root + "/MESSAGE")) {
    if (!path.ends_with(".QWK")) files["MESSAGE/" + path] = bytes;
  }
  return files;
}

inline void ExpectFiledOnce(const QwkDelivery& delivery, const std::string& root,
                            const std::string& before) {
  Files all;
  for (const auto& [path, bytes] : FilesUnder(root + "/MESSAGE")) all["MESSAGE/" + path] = bytes;
  const Files messages = MessageFiles(root);
  EXPECT_EQ(messages.size(), delivery.messages.size()) << before;
  EXPECT_TRUE(messages == delivery.messages) << "the message files differ\n" << before;
  EXPECT_TRUE(Sides(all) == delivery.sides) << "the side files differ";
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  Files kept = FilesUnder(root + "/BADMAIL");
  kept.erase("TAMSEL.LOG");
  EXPECT_TRUE(kept.empty()) << before;
}

}  // namespace fault

#endif  // TESTS_FAULT_QWK_DELIVERY_H_
