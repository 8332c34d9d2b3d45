// The programs through a power cut: the power fails at every point of a run where what the
// disk holds changes (power_cut_layer.cc), what was not synced is dropped, the programs run
// again, and the power fails once more after they end. No message is lost, doubled, empty
// or cut, and nothing is left behind.
#include "tests/fault/power_cut.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fault/fault_base.h"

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

// Runs the steps on a fresh copy of `base`, the power failing at point `at` of them (0:
// never): the rest of the steps after the cut do not run, what was not synced is dropped,
// the steps `again` run, and the power fails after they end too. Then `check` looks at the
// base. Gives the number of points the runs passed before the cut (all when `at` is 0).
int CutAndRunAgain(const std::string& base, const std::vector<Step>& steps, int at,
                   const std::vector<Step>& again, const Check& check) {
  Trial trial;
  CopyTree(base, trial.root);
  PowerCut power(trial.root);
  std::string outputs;
  bool cut = false;
  for (const Step& step : steps) {
    std::vector<std::string> env = power.Env(at);
    env.insert(env.end(), step.env.begin(), step.env.end());
    const ProgramRun run = RunProgram(trial.root, step.program, {}, env, step.keys);
    outputs += step.program + ": " + run.output + "\n";
    if (!power.Cut().empty()) {
      // The power failed in this run, at the point asked for, and it ended the run.
      EXPECT_EQ(run.status, kKilled) << outputs;
      EXPECT_TRUE(power.Cut().starts_with(std::to_string(at) + " ")) << power.Cut();
      outputs += "power cut at " + power.Cut() + "\n";
      cut = true;
      break;
    }
  }
  // A point that moved away fails here, not silently.
  EXPECT_EQ(cut, at != 0) << "point " << at << " of " << power.Points() << " never came";
  const int points = power.Points();
  power.DropUnsynced();
  for (const Step& step : again) {
    std::vector<std::string> env = power.Env();
    env.insert(env.end(), step.env.begin(), step.env.end());
    const ProgramRun run = RunProgram(trial.root, step.program, {}, env, step.keys);
    outputs += "then " + step.program + ": " + run.output + "\n";
    EXPECT_EQ(run.status, 0) << outputs;
  }
  power.DropUnsynced();
  check(trial.root, outputs, cut);
  return points;
}

// The power fails at each point of the steps in turn (every point; for a run of more than
// `most` points, `most` spread over it, the first and the last among them).
void CutAtEveryPoint(const std::string& base, const std::vector<Step>& steps,
                     const std::vector<Step>& again, const Check& check) {
  const int points = CutAndRunAgain(base, steps, 0, again, check);
  ASSERT_GT(points, 0) << "the layer saw no call of the programs";
  constexpr int kMost = 150;
  int trials = 0;
  for (int k = 0; k < std::min(points, kMost); ++k) {
    const int at = points <= kMost ? k + 1 : 1 + k * (points - 1) / (kMost - 1);
    SCOPED_TRACE("power cut at point " + std::to_string(at) + " of " + std::to_string(points));
    CutAndRunAgain(base, steps, at, again, check);
    ++trials;
    if (testing::Test::HasFailure()) break;  // one trial's failures say enough
  }
  testing::Test::RecordProperty("points", points);
  testing::Test::RecordProperty("trials", trials);
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Every line whole: the file ends with its line end and holds no NUL.
void ExpectWholeLines(const std::string& path, const std::string& outputs) {
  if (!fs::exists(path)) return;
  const std::string bytes = ReadFile(path);
  EXPECT_FALSE(bytes.empty()) << path << "\n" << outputs;
  EXPECT_TRUE(bytes.ends_with("\r\n")) << path << "\n" << outputs;
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << path << "\n" << outputs;
}

TEST(PowerCutTest, DistributorFilesEveryMessageOnceThroughAPowerCutAtAnyPoint) {
  Trial made;
  const Delivery delivery = MakeDelivery(made.root, 40, 3, 2);
  CutAtEveryPoint(made.root, {{"tamsel", "", {}}}, {{"tamsel", "", {}}},
                  [&delivery](const std::string& root, const std::string& outputs, bool) {
                    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == delivery.expected) << outputs;
                    EXPECT_EQ(Leftovers(root), std::vector<std::string>{}) << outputs;
                    Files kept = FilesUnder(root + "/BADMAIL");
                    kept.erase("TAMSEL.LOG");
                    EXPECT_TRUE(kept.empty()) << outputs;
                    ExpectWholeLines(root + "/BADMAIL/TAMSEL.LOG", outputs);
                    ExpectWholeLines(root + "/TAMSEL.LDG", outputs);
                  });
}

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

// The bytes of every member of the mail bags of OUTBOUND, one after the other; a file there
// that is not a whole archive fails the test.
std::string BagTexts(const std::string& root, const std::string& outputs) {
  std::string all;
  if (!fs::exists(root + "/OUTBOUND")) return all;
  for (const auto& entry : fs::directory_iterator(root + "/OUTBOUND")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.size() == 12 && name.ends_with(".ZIP")) << "not a bag: " << name << outputs;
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

TEST(PowerCutTest, PackerSendsAndMarksEveryMessageOnceThroughAPowerCutAtAnyPoint) {
  Trial made;
  WriteFile(made.root + "/VEXODIR.BBS", "F1 Area 1\r\nF2 Area 2\r\n");
  WriteFile(made.root + "/USERID.BBS", Crlf({"Test User", "", "", "", ""}));
  for (int area = 1; area <= 2; ++area) {
    for (int n = 1; n <= 8; ++n) {
      WriteFile(made.root + "/MESSAGE/F" + std::to_string(area) + "/" + std::to_string(n) + ".MSG",
                PackerMessage(area, n, n % 2 == 0));
    }
  }
  CutAtEveryPoint(
      made.root, {{"molska", "", {}}}, {{"molska", "", {}}},
      [](const std::string& root, const std::string& outputs, bool) {
        EXPECT_EQ(outputs.find("changed before it was marked"), std::string::npos) << outputs;
        const std::string bags = BagTexts(root, outputs);
        for (int area = 1; area <= 2; ++area) {
          for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE("area " + std::to_string(area) + " message " + std::to_string(n));
            EXPECT_EQ(ReadFile(root + "/MESSAGE/F" + std::to_string(area) + "/" +
                               std::to_string(n) + ".MSG"),
                      PackerMessage(area, n, true))
                << outputs;
            const std::string subject =
                "Subject: Area " + std::to_string(area) + " message " + std::to_string(n) + "\r\n";
            size_t times = 0;
            for (size_t at = bags.find(subject); at != std::string::npos;
                 at = bags.find(subject, at + 1)) {
              ++times;
            }
            EXPECT_EQ(times, n % 2 == 1 ? 1u : 0u) << "times in the bags\n" << outputs;
          }
        }
        EXPECT_EQ(Leftovers(root), std::vector<std::string>{}) << outputs;
      });
}

// The reader's D on message 3 of four, then M on message 2, each as keys; after a power cut
// anywhere the area holds the messages of one step of that: before D, after D took message
// 3, after it moved 4 down, after M.
TEST(PowerCutTest, DeleteAndModifyLeaveTheMessagesOfOneStepThroughAPowerCutAtAnyPoint) {
  Trial made;
  WriteFile(made.root + "/VEXODIR.BBS", "F1 Area 1\r\n");
  WriteFile(made.root + "/USERID.BBS", Crlf({"Test User", "", "test_editor", "", ""}));
  WriteFile(made.root + "/LASTMARK.BBS", " 3 \r\n");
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
  CutAtEveryPoint(made.root, {{"rovik", keys, env}}, {},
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
                  });
}

}  // namespace
}  // namespace fault
