#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/disk.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ErrorsOf;
using support::ScopedEnv;
using support::TestFolder;

using Lines = std::vector<std::string>;

// Every line of the file, read as the programs read: AtEnd before each ReadLine.
Lines ReadAll(const std::string& dos_path) {
  // The loop has to ask AtEnd first, because a ReadLine with nothing left raises kInputPastEnd
  // instead of returning an empty line that could be told from a real one.
  TextChannel in;
  in.OpenInput(dos_path);
  Lines lines;
  while (!in.AtEnd()) lines.push_back(in.ReadLine());
  in.Close();
  return lines;
}

TEST(TextFileTest, LinesEndAtCrAtLoneLfAndTheFileAtCtrlZ) {
  // A CR takes one LF right behind it and no more. In "A\r\r\nB" the first CR sees another CR and
  // ends "A", then the second CR takes the LF and ends an empty line. The literals around \x1a are
  // split because a hex escape would otherwise swallow a following "C" or "A" as further digits.
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"A\r\n", {"A"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},  // the last line needs no line end
      {"A\n\rB", {"A", "", "B"}},      // LF then CR: the CR ends a line of its own
      {"A\r\r\nB", {"A", "", "B"}},
      {"\r\n", {""}},
      {"A\r\nB\x1a"
       "C\r\n",
       {"A", "B"}},
      {"A\r\n\x1a", {"A"}},
      {"\x1a"
       "A",
       {}},
      {"tab\there \xb0\xdb", {"tab\there \xb0\xdb"}},  // every other byte is text
  };
  TestFolder root;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    root.Write("F.TXT", c.bytes);
    EXPECT_EQ(ReadAll(root / "F.TXT"), c.lines);
  }
}

TEST(TextFileTest, LongLinesAndLineEndsAcrossTheReadBuffer) {
  TestFolder root;
  // Line ends fall on every position around the 64 KiB buffer's edge.
  std::string bytes;
  Lines lines;
  // The lines are 65530 to 65537 bytes long, each of its own letter, so a piece lost or repeated
  // when the 65536-byte buffer is refilled shows in the comparison. The closing line of 300000
  // bytes is longer than four buffers, so ReadLine must join it from several fills, and it ends
  // with the file instead of a line end.
  for (int i = 0; i < 8; ++i) {
    lines.push_back(std::string(65530 + i, 'a' + i));
    bytes += lines.back() + "\r\n";
  }
  lines.push_back(std::string(300000, 'z'));
  bytes += lines.back();
  root.Write("BIG", bytes);
  EXPECT_EQ(ReadAll(root / "BIG"), lines);
}

TEST(TextFileTest, WritersEndEveryLineWithCrLf) {
  TestFolder root;
  TextChannel out;
  out.OpenOutput(root / "OUT.TXT");
  out.Write("piece ");
  out.WriteLine("one");
  out.WriteLine("");
  out.Close();
  EXPECT_EQ(root.Read("OUT.TXT"), "piece one\r\n\r\n");

  // The closed channel is used again: Close left it in a fresh state, and opening needs nothing
  // more.
  out.OpenOutput(root / "out.txt");  // found case-blind, emptied
  out.WriteLine("two");
  out.Close();
  EXPECT_EQ(FilesIn(root.path()), Lines{"OUT.TXT"});
  EXPECT_EQ(root.Read("OUT.TXT"), "two\r\n");
}

TEST(TextFileTest, ReadPastEndIsInputPastEnd) {
  TestFolder root;
  root.Write("ONE", "A\r\n");
  TextChannel in;
  in.OpenInput(root / "ONE");
  EXPECT_EQ(in.ReadLine(), "A");
  // The starting value proves that ReadLine came back after raising the error and handed over "".
  std::string line = "unset";
  EXPECT_EQ(ErrorsOf([&] { line = in.ReadLine(); }), std::vector<int>{kInputPastEnd});
  EXPECT_EQ(line, "");
}

TEST(TextFileTest, MissingFileIsNotFoundAndTheChannelStaysClosed) {
  TestFolder root;
  TextChannel in;
  // The open fails before the channel gets a kind, so it stays closed and each later read or write
  // reports kBadFileMode, while Close has nothing to do.
  EXPECT_EQ(ErrorsOf([&] { in.OpenInput(root / "GONE.MSG"); }), std::vector<int>{kFileNotFound});
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(ErrorsOf([&] { in.AtEnd(); }), std::vector<int>{kBadFileMode});
  EXPECT_EQ(ErrorsOf([&] { in.ReadLine(); }), std::vector<int>{kBadFileMode});
  EXPECT_EQ(ErrorsOf([&] { in.WriteLine("x"); }), std::vector<int>{kBadFileMode});
  EXPECT_EQ(ErrorsOf([&] { in.Close(); }), std::vector<int>{});

  TextChannel out;
  // Creating a file fails as "not found" only when its folder is missing, so RaiseCreateError
  // turns that code into kPathNotFound.
  EXPECT_EQ(ErrorsOf([&] { out.OpenOutput(root / "NO\\SUCH\\FILE"); }),
            std::vector<int>{kPathNotFound});
  EXPECT_FALSE(out.IsOpen());
}

// A FIFO or a device where a file of the base belongs is refused at once, never waited on
// (nobody writes the FIFO here, so a blocking open would hang the test), nor read without
// end (/dev/zero), and the error names it.
TEST(TextFileTest, WhatIsNoPlainFileIsRefusedWithoutWaiting) {
  TestFolder root;
  ASSERT_EQ(mkfifo((root.path() + "/LEDGER").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (root.path() + "/ZERO").c_str()), 0);
  for (const char* name : {"LEDGER", "ZERO"}) {
    SCOPED_TRACE(name);
    const std::string path = root / name;
    TextChannel in;
    EXPECT_EQ(ErrorsOf([&] { in.OpenInput(path); }), std::vector<int>{kPathFileAccess});
    EXPECT_EQ(LastErrorPlace(), path);
    EXPECT_EQ(ErrorsOf([&] { ReadBlocks(path, [](std::string_view) {}); }),
              std::vector<int>{kPathFileAccess});
    // Appended to, it fails at once too (no reader: ENXIO; a link: not followed).
    AppendFile append;
    EXPECT_FALSE(ErrorsOf([&] { append.Open(path); }).empty());
  }
  // A FIFO nobody reads takes no text either, at once; a device (the user's printer port)
  // still does.
  TextChannel out;
  EXPECT_FALSE(ErrorsOf([&] { out.OpenOutput(root / "LEDGER"); }).empty());
  EXPECT_EQ(ErrorsOf([&] {
              out.OpenOutput("/dev/null");
              out.WriteLine("x");
              out.Close();
            }),
            std::vector<int>{});
}

// The parts come from the file the first read opened, whatever its name points at later; a
// file that is not there yet is looked for again at the next read.
TEST(TextFileTest, PartReaderKeepsTheFileItOpened) {
  TestFolder root;
  const std::string path = root / "SPOOL";
  PartReader reader(path);
  std::string got;
  const auto part = [&](std::uint64_t offset, std::uint64_t length) {
    got.clear();
    return ErrorsOf(
        [&] { reader.Read(offset, length, [&](std::string_view block) { got.append(block); }); });
  };
  EXPECT_EQ(part(0, 1), std::vector<int>{kFileNotFound});
  root.Write("SPOOL", "abcdefgh");
  EXPECT_EQ(part(2, 3), std::vector<int>{});
  EXPECT_EQ(got, "cde");
  root.Write("OTHER", "12345678");
  ASSERT_EQ(std::rename((root.path() + "/OTHER").c_str(), (root.path() + "/SPOOL").c_str()), 0);
  EXPECT_EQ(part(0, 2), std::vector<int>{});
  EXPECT_EQ(got, "ab");
  EXPECT_EQ(part(6, 3), std::vector<int>{kInputPastEnd});
}

TEST(TextFileTest, ReplacingShowsTheOldFileUntilClose) {
  TestFolder root;
  root.Write("lastmark.bbs", "old\r\n");
  TextChannel out;
  out.OpenReplacing(root / "LASTMARK.BBS");
  // The line is still in memory here; Close writes it to the scratch file and then renames that
  // over the target. The rename uses the name found on disk, so the lowercase spelling survives.
  out.WriteLine("new");
  EXPECT_EQ(root.Read("lastmark.bbs"), "old\r\n");
  out.Close();
  EXPECT_EQ(root.Read("lastmark.bbs"), "new\r\n");
  EXPECT_EQ(FilesIn(root.path()), Lines{"lastmark.bbs"});  // no scratch file left
}

TEST(TextFileTest, ReplacingInterruptedByTheProgramsEndKeepsTheOldFile) {
  TestFolder root;
  root.Write("LASTMARK.BBS", "old\r\n");
  try {
    TextChannel out;
    out.OpenReplacing(root / "LASTMARK.BBS");
    out.WriteLine("half");
    // The channel is destroyed while the exception is in flight, so std::uncaught_exceptions() is
    // not 0 and Finish removes the scratch file instead of renaming it. The catch must stay
    // outside the channel's scope for this to be tested.
    throw ProgramEnd{1};
  } catch (const ProgramEnd&) {
  }
  EXPECT_EQ(root.Read("LASTMARK.BBS"), "old\r\n");
  EXPECT_EQ(FilesIn(root.path()), Lines{"LASTMARK.BBS"});
}

TEST(TextFileTest, ReplacingWithAScratchElsewhereLeavesNothingBesideTheTarget) {
  TestFolder root;
  root.Write("AREA/1.MSG", "old\r\n");
  TextChannel out;
  out.OpenReplacing(root / "AREA\\1.MSG", root / "MSGNEW$.TMP");
  out.WriteLine("new");
  EXPECT_EQ(FilesIn(root / "AREA"), Lines{"1.MSG"});  // the scratch is not in the folder
  out.Close();
  EXPECT_EQ(root.Read("AREA/1.MSG"), "new\r\n");
  EXPECT_FALSE(root.Has("MSGNEW$.TMP"));
}

// This and the next test need a folder whose file system supports O_TMPFILE. Elsewhere OpenNew
// takes the name at once, so the file would be listed before Close, and a taken name would be
// reported by the open.
TEST(TextFileTest, NewFileHasNoNameUntilItIsWhole) {
  TestFolder root;
  TextChannel out;
  out.OpenNew(root / "1.MSG");
  out.WriteLine("text");
  EXPECT_EQ(FilesIn(root.path()), Lines{});  // no listing counts it yet
  out.Close();
  EXPECT_EQ(root.Read("1.MSG"), "text\r\n");
}

TEST(TextFileTest, NewFileNeverReplacesAFile) {
  TestFolder root;
  root.Write("1.MSG", "there first\r\n");
  TextChannel out;
  // FindHostFile resolves the name to the existing "1.MSG", so the link made at Close collides
  // with it; taken literally, "1.msg" would be a second file on a case-sensitive file system.
  out.OpenNew(root / "1.msg", TextChannel::Sync::kUnsynced);  // the same file, case-blind
  out.WriteLine("second");
  EXPECT_EQ(ErrorsOf([&] { out.Close(); }), std::vector<int>{kFileAlreadyExists});
  EXPECT_EQ(root.Read("1.MSG"), "there first\r\n");
  EXPECT_EQ(FilesIn(root.path()), Lines{"1.MSG"});
}

TEST(TextFileTest, NewFileInterruptedByTheProgramsEndLeavesNothing) {
  TestFolder root;
  try {
    TextChannel out;
    out.OpenNew(root / "1.MSG");
    out.WriteLine("half");
    // Nothing has to be deleted here: an anonymous file vanishes when its descriptor is closed
    // without a link.
    throw ProgramEnd{1};
  } catch (const ProgramEnd&) {
  }
  EXPECT_EQ(FilesIn(root.path()), Lines{});
}

// A write that does not go through (here: past the file size limit) is an error once, and
// the file it was for gets no name: never a short file taken as whole.
TEST(TextFileTest, FailedWriteIsAnErrorAndNamesNothing) {
  TestFolder root;
  root.Write("LASTMARK.BBS", "old\r\n");
  const std::string big(70000, 'x');
  TextChannel fresh;
  TextChannel replacing;
  std::vector<int> errors;
  {
    const support::ScopedFileSizeLimit limit(1000);
    errors = ErrorsOf([&] {
      fresh.OpenNew(root / "1.MSG");
      fresh.WriteLine(big);
      fresh.Close();
      replacing.OpenReplacing(root / "LASTMARK.BBS");
      replacing.WriteLine("short");
      replacing.WriteLine(big);
      replacing.Close();
    });
  }
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(root.Has("1.MSG"));
  EXPECT_EQ(root.Read("LASTMARK.BBS"), "old\r\n");
  EXPECT_EQ(FilesIn(root.path()), Lines{"LASTMARK.BBS"});
}

TEST(TextFileTest, LinesPastTheLimitAreCutIntoPieces) {
  // A cut is counted only when more of the line remains. With limit 3, "abcdefg" has 7 and then 4
  // characters left, giving two cuts, and the final "g" fits. "abcd" with limit 2 is cut once, as
  // the remaining "cd" fits exactly.
  const struct {
    const char* text;
    size_t limit;
    Lines lines;
    int cuts;
  } kCases[] = {
      {"abcdefg\r\nxy\r\n", 3, {"abc", "def", "g", "xy"}, 2},
      {"abc\r\ndef", 3, {"abc", "def"}, 0},  // exactly the limit is no cut
      {"abcd", 2, {"ab", "cd"}, 1},          // the last piece of the file is not cut
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TestFolder root;
    root.Write("BAG.TXT", c.text);
    TextChannel in;
    in.OpenInput(root / "BAG.TXT");
    Lines lines;
    int cuts = 0;
    while (!in.AtEnd()) {
      bool cut = false;
      lines.push_back(in.ReadLine(c.limit, cut));
      cuts += cut ? 1 : 0;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(cuts, c.cuts);
  }
}

TEST(TextFileTest, NulSwallowsAndReadsEmpty) {
  TextChannel nul;
  nul.OpenOutput("NUL");
  nul.WriteLine("gone");
  nul.Close();
  // The lowercase name must be recognised as the device too; as a file name it would be looked up
  // on disk.
  EXPECT_EQ(ReadAll("nul"), Lines{});
}

TEST(TextFileTest, ConGoesThroughTheConsole) {
  ClearScreen();
  TextChannel con;
  con.OpenOutput("CON");
  // Write and WriteLine reach the console by different calls, so this also checks that the second
  // carries on in the same row.
  con.Write("Hello");
  con.WriteLine(" there");
  con.Close();
  const std::string row = Screen().RowText(1);
  EXPECT_EQ(row.substr(0, 11), "Hello there");
}

// A print spooler on PATH that stores its job in JOB (or refuses it with exit 1).
void InstallSpooler(const TestFolder& bin, const char* name, bool refuses) {
  // The script calls cat by its full path because the tests set PATH to the spooler's folder
  // alone.
  bin.Write(
      name,
      refuses ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\n/bin/cat > \"$JOB\"\necho request id is lp-1\n",
      true);
}

void PrintTwoLines() {
  TextChannel printer;
  printer.OpenOutput("LPT1");
  printer.WriteLine("first");
  printer.WriteLine("second");
  printer.Close();
}

TEST(TextFileTest, PrinterJobGoesToTheSpoolerAtClose) {
  // Only one of the two commands exists in each round, so the second round passes only if lpr is
  // tried when lp is missing.
  for (const char* spooler : {"lp", "lpr"}) {
    SCOPED_TRACE(spooler);
    TestFolder bin;
    InstallSpooler(bin, spooler, false);
    ScopedEnv path("PATH", bin.path());
    ScopedEnv job("JOB", bin / "job");
    EXPECT_EQ(ErrorsOf(PrintTwoLines), std::vector<int>{});
    EXPECT_EQ(bin.Read("job"), "first\r\nsecond\r\n");
  }
}

TEST(TextFileTest, MissingOrRefusingSpoolerIsDeviceFault) {
  TestFolder bin;
  {
    ScopedEnv path("PATH", bin.path());
    // A single error shows that the open and both writes succeeded and Close raised the fault; a
    // failed open would add kBadFileMode for each WriteLine.
    EXPECT_EQ(ErrorsOf(PrintTwoLines), std::vector<int>{kDeviceFault});
  }
  InstallSpooler(bin, "lp", true);
  ScopedEnv path("PATH", bin.path());
  EXPECT_EQ(ErrorsOf(PrintTwoLines), std::vector<int>{kDeviceFault});
}

}  // namespace
}  // namespace platform
