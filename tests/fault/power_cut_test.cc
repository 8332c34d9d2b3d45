// The programs through a power cut: the power fails at every point of a run where what the
// disk holds changes (power_cut_layer.cc), what was not synced is dropped, the programs run
// again, and the power fails once more after they end. No message is lost, doubled, empty
// or cut, and nothing is left behind.
#include "tests/fault/power_cut.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/qwk_format.h"
#include "tests/fault/fault_base.h"
#include "tests/fault/qwk_delivery.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 128 + 9;

// A fresh folder under /tmp, removed with all it holds.
struct Trial {
  std::string top;
  std::string root;
  Trial() {
    char name[] = "/tmp/rovikcutXXXXXX";
    top = mkdtemp(name) != nullptr ? name : "";
    root = top + "/base";
  }
  ~Trial() { RemoveTree(top); }
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;
};

// One program of a run: its name, its keys and what else its environment needs.
struct Step {
  std::string program;
  std::string keys;
  std::vector<std::string> env;
};

// Looks at the base after the runs (their outputs for the failures; whether the power
// failed during them).
using Check = std::function<void(const std::string&, const std::string&, bool)>;

// Runs the steps under the layer, the power failing at its point `at` (counted over every
// run so far; 0: never). A step the power did not cut must end well. True when it was cut.
bool RunSteps(const std::string& root, const PowerCut& power, const std::vector<Step>& steps,
              int at, const std::string& label, std::string& outputs) {
  for (const Step& step : steps) {
    std::vector<std::string> env = power.Env(at);
    env.insert(env.end(), step.env.begin(), step.env.end());
    const ProgramRun run = RunProgram(root, step.program, {}, env, step.keys);
    outputs += label + step.program + ": " + run.output + "\n";
    if (at != 0 && power.Cut().starts_with(std::to_string(at) + " ")) {
      // The power failed in this run, at the point asked for, and it ended the run.
      EXPECT_EQ(run.status, kKilled) << outputs;
      outputs += "power cut at " + power.Cut() + "\n";
      return true;
    }
    EXPECT_EQ(run.status, 0) << outputs;
  }
  return false;
}

// The points the steps passed up to the cut (all, without one), and those of the steps run
// again after it.
struct Passed {
  int run = 0;
  int again = 0;
  bool cut_again = false;  // the second cut came
};

// On a fresh copy of `base`: the steps, the power failing at their point `at` (0: never);
// what was not synced is dropped. With `again_at`, the steps `again` run and the power fails
// at their point `again_at` too. Then the steps `again` run, the power fails after they end,
// and `check` looks at the base.
Passed CutAndRunAgain(Disk disk, const std::string& base, const std::vector<Step>& steps, int at,
                      const std::vector<Step>& again, int again_at, const Check& check) {
  Trial trial;
  CopyTree(base, trial.root);
  PowerCut power(trial.root, disk);
  std::string outputs;
  const bool cut = RunSteps(trial.root, power, steps, at, "", outputs);
  // A point that moved away fails here, not silently.
  EXPECT_EQ(cut, at != 0) << "point " << at << " of " << power.Points() << " never came";
  Passed passed{power.Points(), 0};
  power.DropUnsynced();
  if (again_at != 0) {
    // Where the distributor's threads write at once, what came before the first cut differs
    // from trial to trial, and so may the number of points of the run again: one that ends
    // before the point ran whole, which the check then looks at all the same.
    passed.cut_again = RunSteps(trial.root, power, again, passed.run + again_at, "then ", outputs);
    EXPECT_TRUE(passed.cut_again || power.Points() - passed.run < again_at)
        << "point " << again_at << " of the run again never came";
    power.DropUnsynced();
  }
  const int before = power.Points();
  RunSteps(trial.root, power, again, 0, "then ", outputs);
  passed.again = power.Points() - before;
  power.DropUnsynced();
  check(trial.root, outputs, cut);
  return passed;
}

// `count` points spread over 1..n, the first and the last among them (all when n <= count).
std::vector<int> Spread(int n, int count) {
  std::vector<int> points;
  for (int k = 0; k < std::min(n, count); ++k) {
    points.push_back(n <= count ? k + 1 : 1 + k * (n - 1) / (count - 1));
  }
  return points;
}

// The power fails at each point of the steps in turn (for a run of more than 150 points,
// at 150 spread over it); then, at 8 of those points, a second time while the steps run
// again after it, at 6 points spread over that run.
void CutAtEveryPoint(Disk disk, const std::string& base, const std::vector<Step>& steps,
                     const std::vector<Step>& again, const Check& check) {
  const int points = CutAndRunAgain(disk, base, steps, 0, again, 0, check).run;
  ASSERT_GT(points, 0) << "the layer saw no call of the programs";
  int trials = 1;
  std::map<int, int> again_points;
  for (int at : Spread(points, 150)) {
    SCOPED_TRACE("power cut at point " + std::to_string(at) + " of " + std::to_string(points));
    again_points[at] = CutAndRunAgain(disk, base, steps, at, again, 0, check).again;
    ++trials;
    if (testing::Test::HasFailure()) return;  // one trial's failures say enough
  }
  int second_trials = 0;
  int second_cuts = 0;
  for (int at : again.empty() ? std::vector<int>() : Spread(points, 8)) {
    for (int again_at : Spread(again_points[at], 6)) {
      SCOPED_TRACE("power cut at point " + std::to_string(at) + " of " + std::to_string(points) +
                   ", then at point " + std::to_string(again_at) + " of " +
                   std::to_string(again_points[at]) + " of the run again");
      second_cuts += CutAndRunAgain(disk, base, steps, at, again, again_at, check).cut_again;
      ++second_trials;
      ++trials;
      if (testing::Test::HasFailure()) return;
    }
  }
  // ... but most of them cut the run again.
  EXPECT_GE(2 * second_cuts, second_trials);
  testing::Test::RecordProperty("points", points);
  testing::Test::RecordProperty("trials", trials);
  std::printf("%d points, %d trials\n", points, trials);
}

using support::Crlf;

size_t Times(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Each test runs on a disk that loses the data not synced at the cut; on one that loses the
// names of folders not synced since they changed as well; and on that disk under FUSE, where
// the programs' one syncfs would save nothing and each file and folder must be synced.
class PowerCutTest : public testing::TestWithParam<Disk> {};

INSTANTIATE_TEST_SUITE_P(Disks, PowerCutTest,
                         testing::Values(Disk::kLosesData, Disk::kLosesNames, Disk::kFuse),
                         [](const testing::TestParamInfo<Disk>& info) {
                           return info.param == Disk::kLosesData    ? "DataLost"
                                  : info.param == Disk::kLosesNames ? "NamesLostToo"
                                                                    : "OnFuse";
                         });

// Every line whole: the file ends with its line end and holds no NUL.
void ExpectWholeLines(const std::string& path, const std::string& outputs) {
  if (!fs::exists(path)) return;
  const std::string bytes = ReadFile(path);
  EXPECT_FALSE(bytes.empty()) << path << "\n" << outputs;
  EXPECT_TRUE(bytes.ends_with("\r\n")) << path << "\n" << outputs;
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << path << "\n" << outputs;
}

TEST_P(PowerCutTest, DistributorFilesEveryMessageOnceThroughAPowerCutAtAnyPoint) {
  Trial made;
  const Delivery delivery = MakeDelivery(made.root, 24, 3, 2);
  const Disk disk = GetParam();
  CutAtEveryPoint(disk, made.root, {{"tamsel", "", {}}}, {{"tamsel", "", {}}},
                  [&delivery, disk](const std::string& root, const std::string& outputs, bool) {
                    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == delivery.expected) << outputs;
                    // The way of syncing is noted once a run, on FUSE only.
                    EXPECT_EQ(
                        Times(ReadFile(root + "/BADMAIL/TAMSEL.LOG"), "synced file by file") > 0,
                        disk == Disk::kFuse)
                        << outputs;
                    EXPECT_EQ(Leftovers(root), std::vector<std::string>{}) << outputs;
                    Files kept = FilesUnder(root + "/BADMAIL");
                    kept.erase("TAMSEL.LOG");
                    EXPECT_TRUE(kept.empty()) << outputs;
                    ExpectWholeLines(root + "/BADMAIL/TAMSEL.LOG", outputs);
                    ExpectWholeLines(root + "/TAMSEL.LDG", outputs);
                  });
}

// Two boards' packets, as older boards and as today's send them: each conference's
// messages filed once whatever the cut, the side files and the boards' records of keys
// with them. (One case a test: each cuts at every point.) Today's packets are cut on the
// disk that loses names too, the strictest of the three.
class QwkPowerCutTest : public testing::TestWithParam<std::tuple<Disk, const char*>> {};

TEST_P(QwkPowerCutTest, DistributorFilesEveryQwkMessageOnceThroughAPowerCutAtAnyPoint) {
  Trial made;
  const auto [disk, options] = GetParam();
  const QwkDelivery delivery = MakeQwkDelivery(made.root, 40, 3, options);
  CutAtEveryPoint(disk, made.root, {{"tamsel", "", {}}}, {{"tamsel", "", {}}},
                  [&delivery](const std::string& root, const std::string& outputs, bool) {
                    ExpectFiledOnce(delivery, root, outputs);
                    ExpectWholeLines(root + "/BADMAIL/TAMSEL.LOG", outputs);
                    ExpectWholeLines(root + "/TAMSEL.LDG", outputs);
                  });
}

INSTANTIATE_TEST_SUITE_P(Packets, QwkPowerCutTest,
                         testing::Values(std::make_tuple(Disk::kLosesData, ""),
                                         std::make_tuple(Disk::kLosesNames, ""),
                                         std::make_tuple(Disk::kFuse, ""),
                                         std::make_tuple(Disk::kLosesNames, kBoardsOptions)),
                         [](const testing::TestParamInfo<std::tuple<Disk, const char*>>& info) {
                           const Disk disk = std::get<0>(info.param);
                           return std::string(disk == Disk::kLosesData    ? "DataLost"
                                              : disk == Disk::kLosesNames ? "NamesLostToo"
                                                                          : "OnFuse") +
                                  (*std::get<1>(info.param) == '\0' ? "" : "TodaysBoards");
                         });

// Two areas of eight messages: the odd ones written here (to be packed), the even ones
// from the network.
std::string PackerMessage(int area, int n, bool mailed) {
  const bool here = n % 2 == 1;
  return Crlf({"",
               " Msg No: " + std::to_string(n) + " . 12-01-26 10:00" + (mailed ? "(Mailed)" : ""),
               std::string("   From: ") + (here ? "Test User" : "John Smith"), "     To: All",
               "Subject: Area " + std::to_string(area) + " message " + std::to_string(n), "",
               "Body of message " + std::to_string(n), ""});
}

// The bytes of every member of the mail bags (and the board's REP) of OUTBOUND, one after
// the other; a file there that is not a whole archive fails the test.
std::string BagTexts(const std::string& root, const std::string& outputs) {
  std::string all;
  if (!fs::exists(root + "/OUTBOUND")) return all;
  for (const auto& entry : fs::directory_iterator(root + "/OUTBOUND")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE((name.size() == 12 && name.ends_with(".ZIP")) || name == "BLUEBBS.REP")
        << "not a bag: " << name << outputs;
    FILE* pipe = popen(("unzip -p " + entry.path().string() + " 2>&1").c_str(), "r");
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " is no whole archive:\n"
                                                               << text << outputs;
    all += text;
  }
  return all;
}

// After the packer's runs on the two areas of PackerMessage: every message marked, each odd
// one sent once, area rep_area's (0: none) in the board's REP as a blank-padded header field
// and the others' in the bags; nothing left behind.
void ExpectPackedOnce(const std::string& root, const std::string& outputs, int rep_area) {
  EXPECT_EQ(outputs.find("changed before it was marked"), std::string::npos) << outputs;
  const std::string sent = BagTexts(root, outputs);
  for (int area = 1; area <= 2; ++area) {
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE("area " + std::to_string(area) + " message " + std::to_string(n));
      EXPECT_EQ(
          ReadFile(root + "/MESSAGE/F" + std::to_string(area) + "/" + std::to_string(n) + ".MSG"),
          PackerMessage(area, n, true))
          << outputs;
      const std::string subject = "Area " + std::to_string(area) + " message " + std::to_string(n);
      const size_t once = n % 2 == 1 ? 1u : 0u;
      EXPECT_EQ(Times(sent, "Subject: " + subject + "\r\n"), area == rep_area ? 0u : once)
          << "times in the bags\n"
          << outputs;
      if (rep_area != 0) {
        EXPECT_EQ(Times(sent, subject + " "), area == rep_area ? once : 0u) << "times in the REP\n"
                                                                            << outputs;
      }
    }
  }
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{}) << outputs;
}

TEST_P(PowerCutTest, PackerSendsAndMarksEveryMessageOnceThroughAPowerCutAtAnyPoint) {
  Trial made;
  WriteFile(made.root + "/VEXODIR.BBS", "F1 Area 1\r\nF2 Area 2\r\n");
  WriteFile(made.root + "/USERID.BBS", Crlf({"Test User", "", "", "", ""}));
  for (int area = 1; area <= 2; ++area) {
    for (int n = 1; n <= 8; ++n) {
      WriteFile(made.root + "/MESSAGE/F" + std::to_string(area) + "/" + std::to_string(n) + ".MSG",
                PackerMessage(area, n, n % 2 == 0));
    }
  }
  // The points the power failed at, the first of each trial, by number.
  std::map<int, std::string> cuts;
  CutAtEveryPoint(GetParam(), made.root, {{"molska", "", {}}}, {{"molska", "", {}}},
                  [&cuts](const std::string& root, const std::string& outputs, bool cut) {
                    ExpectPackedOnce(root, outputs, 0);
                    const std::string label = "power cut at ";
                    if (const size_t at = outputs.find(label); cut && at != std::string::npos) {
                      const std::string point = outputs.substr(
                          at + label.size(), outputs.find('\n', at) - at - label.size());
                      cuts[std::atoi(point.c_str())] = point;
                    }
                  });
  // The marking's own steps were struck: after some marked copies got their messages'
  // names, and after the last of them, before those names were synced.
  int last_rename = 0;
  bool after_some = false;
  for (const auto& [number, point] : cuts) {
    if (point.find(" rename ") == std::string::npos || point.find("/MOLSKA$/") == std::string::npos)
      continue;
    last_rename = number;
    after_some = after_some || point.find("/MOLSKA$/1.MSG ") == std::string::npos;
  }
  EXPECT_TRUE(after_some);
  const auto sync = cuts.upper_bound(last_rename);
  // The names' sync is one syncfs, or on a file system it does not reach the folders' fsync.
  EXPECT_TRUE(last_rename > 0 && sync != cuts.end() &&
              (sync->second.find(" syncfs ") != std::string::npos ||
               sync->second.find(" fsync ") != std::string::npos))
      << "no cut between the last rename of a marked copy and the sync of the names";
}

// Area 2 files conference 7 of a QWK board: its mail goes into the board's REP, area 1's
// into a bag; a REP of the board with one older reply waits in OUTBOUND.
TEST_P(PowerCutTest, PackerSendsABoardsMailOnceInItsRepThroughAPowerCutAtAnyPoint) {
  Trial made;
  WriteFile(made.root + "/VEXODIR.BBS", "F1 Area 1\r\nF2 Area 2\r\n");
  WriteFile(made.root + "/USERID.BBS", Crlf({"Test User", "", "", "", ""}));
  WriteFile(made.root + "/QWKMAP.BBS", "BOARD BLUEBBS TEST USER\r\nCONF BLUEBBS 7 F2\r\n");
  for (int area = 1; area <= 2; ++area) {
    for (int n = 1; n <= 8; ++n) {
      WriteFile(made.root + "/MESSAGE/F" + std::to_string(area) + "/" + std::to_string(n) + ".MSG",
                PackerMessage(area, n, n % 2 == 0));
    }
  }
  msgbase::QwkMessage old;
  old.header.number = 7;
  old.to = "All";
  old.from = "TEST USER";
  old.subject = "Older reply";
  std::string block0 = "BLUEBBS";
  block0.resize(msgbase::kQwkBlock, ' ');
  WriteFile(made.top + "/BLUEBBS.MSG", block0 + msgbase::WriteQwkMessage(old));
  fs::create_directories(made.root + "/OUTBOUND");
  ASSERT_EQ(
      std::system(
          ("zip -jq " + made.root + "/OUTBOUND/BLUEBBS.REP " + made.top + "/BLUEBBS.MSG").c_str()),
      0);
  CutAtEveryPoint(GetParam(), made.root, {{"molska", "", {}}}, {{"molska", "", {}}},
                  [](const std::string& root, const std::string& outputs, bool) {
                    ExpectPackedOnce(root, outputs, 2);
                    EXPECT_EQ(Times(BagTexts(root, outputs), "Older reply "), 1u) << outputs;
                  });
}

// The reader's D on message 3 of four, then M on message 2, each as keys; after a power cut
// anywhere the area holds the messages of one step of that: before D, after D took message
// 3, after it moved 4 down, after M.
TEST_P(PowerCutTest, DeleteAndModifyLeaveTheMessagesOfOneStepThroughAPowerCutAtAnyPoint) {
  Trial made;
  WriteFile(made.root + "/VEXODIR.BBS", "F1 Area 1\r\n");
  WriteFile(made.root + "/USERID.BBS", Crlf({"Test User", "", "test_editor", "", ""}));
  WriteFile(made.root + "/LASTMARK.BBS", " 3 \r\n");
  // The reader starts the distributor from the root: here one that does nothing.
  fs::create_symlink("/bin/true", made.root + "/TAMSEL");
  std::vector<std::string> old;
  for (int n = 1; n <= 4; ++n) {
    old.push_back(Crlf({"", " Msg No: " + std::to_string(n) + " . 12-01-26 10:00(Mailed)",
                        "   From: Test User", "     To: All",
                        "Subject: Message " + std::to_string(n), "", "Old body"}));
    WriteFile(made.root + "/MESSAGE/F1/" + std::to_string(n) + ".MSG", old.back());
  }
  const std::string editor_input = made.top + "/EDITED";
  WriteFile(editor_input, "New body\r\n");
  const std::string modified =
      Crlf({"", " Msg No: 2 . 12-01-26 10:00(Mailed)", "   From: Test User", "     To: Bob",
            "Subject: New subject", "New body"});
  // The area after each step, message by message ("" where a number is free).
  using Area = std::vector<std::string>;
  const std::vector<Area> steps = {{old[0], old[1], old[2], old[3]},
                                   {old[0], old[1], "", old[3]},
                                   {old[0], old[1], old[3]},
                                   {old[0], modified, old[3]}};
  const std::vector<std::string> env = {
      "PATH=" + std::string(ROVIK_TEST_BIN_DIR) + ":" + std::getenv("ROVIK_BIN") + ":/usr/bin:/bin",
      "TEST_EDITOR_INPUT=" + editor_input, "LANG=C", "TERM=dumb"};
  const std::string keys = " d\rym\rBob\rNew subject\rq\rn";
  // The next start of the reader removes what a cut left of its scratch files.
  CutAtEveryPoint(GetParam(), made.root, {{"rovik", keys, env}}, {{"rovik", " q\rn", env}},
                  [&steps](const std::string& root, const std::string& outputs, bool cut) {
                    const Files files = FilesUnder(root + "/MESSAGE/F1");
                    bool found = false;
                    // Without a cut, only the last step.
                    for (size_t k = cut ? 0 : steps.size() - 1; k < steps.size(); ++k) {
                      const Area& area = steps[k];
                      Files expected;
                      for (size_t n = 0; n < area.size(); ++n) {
                        if (!area[n].empty()) expected[std::to_string(n + 1) + ".MSG"] = area[n];
                      }
                      found = found || files == expected;
                    }
                    std::string shown;
                    for (const auto& [name, bytes] : files) shown += name + ":\n" + bytes;
                    EXPECT_TRUE(found) << "the area is in none of the steps:\n" << shown << outputs;
                    // The editor's work file stays: it holds what the user wrote.
                    std::vector<std::string> left = Leftovers(root);
                    std::erase(left, "MSGTEMP$");
                    EXPECT_EQ(left, std::vector<std::string>{}) << outputs;
                  });
}

}  // namespace
}  // namespace fault
