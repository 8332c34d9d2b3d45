// Command P at the keyboard: the question, the message copied to a printer file or to the
// print spooler, and the printer prompt when the spooler is missing or refuses the job.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kQuestion[] = "Do you wish to print message #";

// A killed message with a line that ends in LF alone and text behind a Ctrl-Z: what reaches
// the printer is its lines, each ended by CR LF, up to the Ctrl-Z.
constexpr char kStored[] =
    "Killed\r\n Msg No: 7 . 12-01-26 10:00\r\n   From: Bob\r\n     To: All\r\n"
    "Subject: Print me\r\n\r\nline one\nlast line\r\n\x1a"
    "not printed\r\n";
constexpr char kPrinted[] =
    "Killed\r\n Msg No: 7 . 12-01-26 10:00\r\n   From: Bob\r\n     To: All\r\n"
    "Subject: Print me\r\n\r\nline one\r\nlast line\r\n";

std::unique_ptr<TestBase> MakePrintBase(const std::string& printer) {
  auto base = std::make_unique<TestBase>(std::vector<AreaSpec>{{"GEN", "General", 3}},
                                         Profile{.printer = printer});
  base->WriteFile("MESSAGE/GEN/2.MSG", kStored);
  base->WriteFile("LASTMARK.BBS", " 2 \r\n");
  return base;
}

// Types "p", waits for the question about message 2 and answers it.
void Print(Terminal& reader, const std::string& key) {
  reader.Send("p\r");
  ASSERT_TRUE(reader.WaitFor(std::string(kQuestion) + "2 out <Y/n>", 4)) << reader.ScreenText();
  reader.Send(key);
}

// A folder beside the base for the stand-in spooler; `lp` there runs `script` with the job's
// file names as its arguments or the job on its standard input.
std::string SpoolFolder(const TestBase& base, const std::string& script) {
  const fs::path folder = fs::path(base.root()).parent_path() / "spool";
  fs::create_directories(folder);
  if (!script.empty()) {
    const fs::path lp = folder / "lp";
    std::ofstream(lp) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << script;
    chmod(lp.c_str(), 0755);
  }
  return folder.string();
}

TEST(PrintTest, FileDeviceHoldsTheMessageLines) {
  auto base = MakePrintBase("PRINTOUT");
  base->WriteFile("PRINTOUT", "an older printout, longer than the new one\r\n\r\n\r\n\r\n\r\n");
  auto reader = base->StartReaderAtMenu();
  Print(*reader, "y");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(base->ReadFile("PRINTOUT"), kPrinted);
}

TEST(PrintTest, OnlyNKeepsTheMessageFromThePrinter) {
  const struct {
    const char* key;
    bool prints;
  } cases[] = {{"y", true}, {"\r", true}, {"x", true}, {"n", false}, {"N", false}};
  auto base = MakePrintBase("PRINTOUT");
  auto reader = base->StartReaderAtMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + (c.key[0] == '\r' ? "Enter" : c.key));
    base->RemoveFile("PRINTOUT");
    Print(*reader, c.key);
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base->Exists("PRINTOUT"), c.prints);
  }
}

TEST(PrintTest, NoCurrentMessageAsksNothing) {
  auto base = MakePrintBase("PRINTOUT");
  base->WriteFile("LASTMARK.BBS", " 0 \r\n");
  auto reader = base->StartReaderAtMenu();
  reader->Send("p\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));  // a question would take the marker as its answer
  EXPECT_FALSE(base->Exists("PRINTOUT"));
}

TEST(PrintTest, PrinterDeviceHandsTheJobToTheSpooler) {
  for (const char* printer : {"", "LPT1", "PRN", "lpt2"}) {
    SCOPED_TRACE(std::string("printer \"") + printer + "\"");
    auto base = MakePrintBase(printer);
    const std::string job = (fs::path(base->root()).parent_path() / "job").string();
    const std::string spool =
        SpoolFolder(*base, "for arg in \"$@\"; do [ -f \"$arg\" ] && exec cat \"$arg\" > " + job +
                               "; done\ncat > " + job + "\n");
    auto reader = base->StartReaderAtMenu({"PATH=" + spool});
    Print(*reader, "y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base->ReadFile("../job"), kPrinted);
    EXPECT_FALSE(base->Exists(printer[0] == '\0' ? "LPT1" : printer)) << "no file of that name";
  }
}

TEST(PrintTest, MissingOrRefusingSpoolerShowsThePrinterPrompt) {
  const struct {
    const char* what;
    const char* script;  // of the stand-in `lp`; none when there is no spooler
  } cases[] = {
      {"no spooler", ""},
      {"the spooler refuses", "cat > /dev/null\nexit 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto base = MakePrintBase("LPT1");
    auto reader = base->StartReaderAtMenu({"PATH=" + SpoolFolder(*base, c.script)});
    Print(*reader, "y");
    ASSERT_TRUE(reader->WaitFor("Printer not ready! Please check it out and try again", 1))
        << reader->ScreenText();
    EXPECT_TRUE(
        reader->WaitFor("Please press <Q> to quit this program or press other key to continue", 2));
    reader->Send("x");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

}  // namespace
}  // namespace e2e
