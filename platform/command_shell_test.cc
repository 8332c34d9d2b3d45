#include "platform/command_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/text_ops.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ErrorsOf;
using support::ScopedCurrentFolder;
using support::ScopedEnv;
using support::TestFolder;

using Lines = std::vector<std::string>;

// The message count as the programs take it from a listing.
int CountOf(const Lines& listing) {
  // The seven frame lines come off the total, so an empty folder gives 0 and the twelve lines of
  // the first test give 5. The cast comes first to keep the subtraction signed.
  int count = static_cast<int>(listing.size()) - 7;
  for (const std::string& line : listing) {
    // rfind with position 0 tests the start of the line alone. Any entry whose name begins with
    // $DIRTEMP is passed over, whatever follows, because the extension stands in its own column.
    if (line.rfind("$DIRTEMP", 0) == 0) --count;
  }
  return count;
}

// The lines of a file the interpreter wrote: CR LF ends each.
Lines LinesOf(const std::string& bytes) {
  Lines lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    // A last line without CR LF still counts. Its end is the end of the text, and the step of two
    // then goes past it and stops the loop. Text that does end in CR LF gives no extra empty line.
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(DirListingTest, SevenLinesBesideTheEntries) {
  TestFolder root;
  root.Write("GEN/1.MSG", "12345");  // "1.MSG" sorts before "10.MSG"
  root.Write("GEN/2.MSG", "");
  root.Write("GEN/10.MSG", "1");
  root.Write("GEN/a long name.text", "");
  // SUB takes a line of its own, so five entries and seven frame lines make the twelve expected
  // below.
  root.Write("GEN/SUB/x", "");
  const Lines listing = DirListing(root / "GEN");
  ASSERT_EQ(listing.size(), 12u);
  EXPECT_EQ(listing[0], "");
  EXPECT_EQ(listing[1], " Volume in drive C has no label");
  EXPECT_EQ(listing[2], " Directory of " + root.path() + "/GEN");
  EXPECT_EQ(listing[3], "");
  EXPECT_EQ(listing[4].substr(0, 18), ".            <DIR>");
  EXPECT_EQ(listing[5].substr(0, 18), "..           <DIR>");
  // One line per entry in name order, each beginning with the base name.
  EXPECT_EQ(listing[6].substr(0, 22), "1        MSG         5");
  EXPECT_EQ(listing[7].substr(0, 22), "10       MSG         1");
  EXPECT_EQ(listing[8].substr(0, 22), "2        MSG         0");
  EXPECT_EQ(listing[9].substr(0, 18), "SUB          <DIR>");
  EXPECT_EQ(listing[10].substr(0, 21), "a long name.text     ");
  // Folders are left out of the totals: four files with 5 + 0 + 1 + 0 bytes give 6, while CountOf
  // says 5 because it counts the line of SUB too.
  EXPECT_EQ(listing[11], "        4 file(s)              6 bytes");
  EXPECT_EQ(CountOf(listing), 5);
  // Date and time columns: "12-22-26  10:00a".
  const std::string when = listing[7].substr(23);
  EXPECT_EQ(when.size(), 16u);
  EXPECT_EQ(when[2], '-');
  EXPECT_EQ(when[5], '-');
  EXPECT_TRUE(when.back() == 'a' || when.back() == 'p');
  EXPECT_EQ(listing[4], ".            <DIR>     " + when);  // the folder's own time
}

TEST(DirListingTest, EmptyAndMissingFoldersCountZero) {
  TestFolder root;
  root.Write("EMPTY/.keep", "");
  // Writing a file and removing it again is how the test gets a folder that exists but holds
  // nothing.
  std::filesystem::remove(root / "EMPTY/.keep");
  for (const char* folder : {"EMPTY", "MISSING"}) {
    SCOPED_TRACE(folder);
    const Lines listing = DirListing(root / folder);
    EXPECT_EQ(listing.size(), 7u);
    EXPECT_EQ(CountOf(listing), 0);
    EXPECT_EQ(listing.back(), "        0 file(s)              0 bytes");
  }
}

TEST(RunCommandTest, DirIntoTheListingFileOfTheCurrentFolder) {
  // As the count runs it: the listing file is made before the listing, so listing the
  // current folder shows it, and the count passes over it.
  for (const char* redirect : {" > $DIRTEMP.DAT", " >$DIRTEMP.DAT", ">  $DIRTEMP.DAT "}) {
    SCOPED_TRACE(redirect);
    TestFolder root;
    root.Write("MESSAGE/GEN/1.MSG", "");
    root.Write("MESSAGE/GEN/2.MSG", "");
    ScopedCurrentFolder here(root.path());
    ScopedEnv no_comspec("COMSPEC", std::nullopt);
    RunCommand("DIR " + root.path() + "\\MESSAGE\\GEN" + redirect);
    // The listing file lies in the root, outside the listed GEN, so nothing is passed over: 9
    // lines less 7 give 2.
    EXPECT_EQ(CountOf(LinesOf(root.Read("$DIRTEMP.DAT"))), 2);
    // The second run redirects into the same file, which must be emptied first, or the lines of
    // both listings would be counted together. Here the folder holds MESSAGE and the listing file:
    // 9 - 7 - 1 = 1.
    RunCommand(std::string("dir .") + redirect);
    const Lines here_listing = LinesOf(root.Read("$DIRTEMP.DAT"));
    EXPECT_EQ(CountOf(here_listing), 1);  // MESSAGE
    // Index 6 is the first entry after the six leading frame lines, and "$" sorts before "M".
    EXPECT_EQ(here_listing[6].substr(0, 12), "$DIRTEMP DAT");
  }
}

// What the count takes from a listing: its lines, and those of the listing file itself.
struct LineCount {
  int lines = 0;
  int listing_lines = 0;
  bool operator==(const LineCount&) const = default;
};

// Serves bare names and whole listing lines alike, because an entry's line begins with its base
// name. "$DIRTEMP.OLD" as a name and "$DIRTEMP OLD" as a line both add to listing_lines.
void Take(LineCount& count, std::string_view line) {
  ++count.lines;
  if (line.starts_with("$DIRTEMP")) ++count.listing_lines;
}

TEST(VisitDirListingTest, GivesWhatTheWrittenListingHolds) {
  TestFolder root;
  for (const char* name : {"1.MSG", "2.msg", ".hidden", "a long name.text", "README", "SUB/1.MSG",
                           "$DIRTEMP.OLD", "$DIRTEMPX"}) {
    root.Write(std::string("MESSAGE/GEN/") + name, "x");
  }
  symlink("nowhere", (root / "MESSAGE/GEN/gone").c_str());  // lists as an empty file
  root.Write("MESSAGE/EMPTY/x", "");
  std::filesystem::remove(root / "MESSAGE/EMPTY/x");
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  // The folders cover a spelling in the wrong case, an empty and a missing folder, the current
  // one, and a path that names a file. No expected figures are written down; the visit and the run
  // only have to agree.
  for (const std::string& folder :
       {root.path() + "\\MESSAGE\\GEN", root.path() + "\\message\\gen",
        root.path() + "\\MESSAGE\\EMPTY", root.path() + "\\MESSAGE\\MISSING",
        std::string("."),  // the listing file shows in its own folder
        root.path() + "\\MESSAGE\\GEN\\1.MSG"}) {
    SCOPED_TRACE(folder);
    const std::string line = "DIR " + folder + " > $DIRTEMP.DAT";
    // The visitor is called for entries alone, so the seven frame lines are put in beforehand; the
    // written side meets them in the file.
    LineCount visited{.lines = 7};
    EXPECT_TRUE(VisitDirListing(line, [&](const char* name) { Take(visited, name); }));
    EXPECT_TRUE(root.Has("$DIRTEMP.DAT"));
    // The file made by the visit is still there, so the run has to replace its contents for the
    // two counts to match.
    RunCommand(line);
    LineCount written;
    for (const std::string& listed : LinesOf(root.Read("$DIRTEMP.DAT"))) Take(written, listed);
    EXPECT_EQ(visited, written);
  }
}

TEST(VisitDirListingTest, EveryOtherLineIsLeftToTheRun) {
  TestFolder root;
  root.Write("ODD/line\nend", "");
  // A hex escape takes in every hex digit that follows, and "z" is none, so this is byte 0x1A and
  // then "z". A letter from a to f in its place would change the byte.
  root.Write("ODD2/ctrl\x1az", "");
  root.Write("GONE/x", "");
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  // GEN is never made. A missing folder lists as empty and is accepted by the visit, so the
  // refusals below come from the lines themselves.
  const std::string folder = root.path() + "\\GEN";
  for (const std::string& line :
       {"DIR " + folder, "DIR " + folder + " > NUL", "DIRX " + folder + " > OUT",
        "ECHO " + folder + " > OUT", "DIR " + folder + " >", "DIR " + folder + " > /dev/full",
        "DIR " + root.path() + "\\ODD > OUT", "DIR " + root.path() + "\\ODD2 > OUT",
        "DIR " + folder + "\r > OUT"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(VisitDirListing(line, [](const char*) {}));
  }
  {
    // A current folder where the listing file cannot be made: the run says so.
    ScopedCurrentFolder gone(root / "GONE");
    // The process now stands in a folder that is gone, so a file name without a path cannot be
    // created, while the listed folder is still named by its full path.
    std::filesystem::remove_all(root / "GONE");
    EXPECT_FALSE(VisitDirListing("DIR " + folder + " > $DIRTEMP.DAT", [](const char*) {}));
  }
  // No file called shell is written here: COMSPEC being set is enough for the visit to leave the
  // line alone.
  ScopedEnv comspec("COMSPEC", root / "shell");
  EXPECT_FALSE(VisitDirListing("DIR " + folder + " > OUT", [](const char*) {}));
}

// The folder of a listing may hold blanks, quoted or not: the quote marks are no part of it.
TEST(RunCommandTest, DirListsAFolderWhoseNameHoldsABlank) {
  TestFolder root;
  root.Write("MY MAIL/GEN/1.MSG", "");
  root.Write("MY MAIL/GEN/2.MSG", "");
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  const std::string folder = root.path() + "\\MY MAIL\\GEN";
  for (const std::string& named :
       {"\"" + folder + "\"", root.path() + "\\\"MY MAIL\"\\GEN", folder}) {
    SCOPED_TRACE(named);
    const std::string line = "DIR " + named + " > $DIRTEMP.DAT";
    int visited = 0;
    EXPECT_TRUE(VisitDirListing(line, [&visited](const char*) { ++visited; }));
    EXPECT_EQ(visited, 2);
    RunCommand(line);
    const Lines listing = LinesOf(root.Read("$DIRTEMP.DAT"));
    ASSERT_EQ(listing.size(), 9u);
    EXPECT_EQ(listing[2], " Directory of " + folder);
    EXPECT_EQ(CountOf(listing), 2);
  }
}

// The listing's write fails here past the file size limit (a full disk fails as 61).
TEST(RunCommandTest, ListingThatCannotBeWrittenIsAnError) {
  TestFolder root;
  root.Write("GEN/1.MSG", "");
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  const support::ScopedFileSizeLimit limit(100);
  EXPECT_EQ(ErrorsOf([&] { RunCommand("DIR " + root.path() + "\\GEN > " + (root / "LIST")); }),
            std::vector<int>{kOtherFailure});
}

// A program that writes each of its arguments on a line of its standard output.
constexpr char kEchoArgs[] = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";

TEST(RunCommandTest, ArgumentsReachTheProgramLiterally) {
  TestFolder root;
  root.Write("BIN/echoargs", kEchoArgs, true);
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  RunCommand(root.path() + "\\BIN\\ECHOARGS.EXE  $(touch pwned);ls  'a' \"b\" *  `x`|y>OUT");
  EXPECT_EQ(root.Read("OUT"), "$(touch\npwned);ls\n'a'\nb\n*\n`x`|y\n");
  EXPECT_FALSE(root.Has("pwned"));
}

// A program that writes each of its arguments on a line of $0.log, whatever the redirection.
constexpr char kLogArgs[] =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.log\"\n";

// The words a program gets: blanks split them, but not inside double quotes, whose marks go;
// a ">" inside quotes redirects nothing.
TEST(RunCommandTest, DoubleQuotesKeepTheBlanksOfAWord) {
  const struct {
    const char* arguments;
    const char* words;  // one a line
  } rows[] = {
      {"a   b ", "a\nb\n"},
      {"\"a b\"  c", "a b\nc\n"},
      {"@\"x  y\"z\"\" w", "@x  yz\nw\n"},  // a word of quoted and plain pieces
      {"\"\" x \"\"", "\nx\n\n"},           // empty quotes are an empty word
      {"\"a > b\"", "a > b\n"},
      {"x \"a  b > c", "x\na  b > c\n"},  // a quote never closed runs to the end
      {"'a b' \\\"c\\\"", "'a\nb'\n\\c\\\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    TestFolder root;
    root.Write("BIN/logargs", kLogArgs, true);
    ScopedCurrentFolder here(root.path());
    ScopedEnv no_comspec("COMSPEC", std::nullopt);
    RunCommand(root.path() + "\\BIN\\LOGARGS " + row.arguments);
    EXPECT_EQ(root.Read("BIN/logargs.log"), row.words);
    EXPECT_FALSE(root.Has(" b") || root.Has("b") || root.Has("c"));
  }
}

// A word made for a command line reaches the program as it was, through the interpreter and
// through a POSIX shell behind COMSPEC alike; one holding a double quote cannot.
TEST(CommandWordTest, ReachesTheProgramWhole) {
  TestFolder root;
  root.Write("MY BIN/logargs", kLogArgs, true);
  root.Write("sh-comspec", "#!/bin/sh\n[ \"$1\" = /C ] && shift\nexec /bin/sh -c \"$1\"\n", true);
  const std::string program = CommandWord(root.path() + "/MY BIN/logargs");
  for (const bool comspec : {false, true}) {
    SCOPED_TRACE(comspec ? "COMSPEC" : "interpreter");
    ScopedEnv shell("COMSPEC",
                    comspec ? std::optional<std::string>(root / "sh-comspec") : std::nullopt);
    for (const std::string word : {"plain", "/tmp/blank test/base\\INBOUND\\QWK$\\UNPACK$",
                                   "@/a b\\ZIP$.LST", "", "a>b", "/home/x/MSGTEMP$"}) {
      SCOPED_TRACE(word);
      RunCommand(program + " " + CommandWord(word) + " x");
      EXPECT_EQ(root.Read("MY BIN/logargs.log"), word + "\nx\n");
    }
  }
  EXPECT_EQ(CommandWord("a b"), "\"a b\"");
  EXPECT_EQ(CommandWord("C:\\PLAIN"), "C:\\PLAIN");
  std::string made = "unset";
  EXPECT_EQ(ErrorsOf([&made] { made = CommandWord("/tmp/say \"hi\"/base"); }),
            std::vector<int>{kBadFileName});
  EXPECT_EQ(LastErrorPlace(), "/tmp/say \"hi\"/base");
  EXPECT_EQ(made, "");
}

TEST(RunCommandTest, ProgramsAreFoundCaseBlindWithOrWithoutExtension) {
  const struct {
    const char* file;     // the program on disk
    const char* command;  // how the command line names it
  } cases[] = {
      {"tamsel", "\\TAMSEL.EXE"}, {"TAMSEL.EXE", "\\tamsel"},   {"tamsel.exe", "\\Tamsel.Exe"},
      {"molska.com", "\\MOLSKA"}, {"Pkunzip", "\\PKUNZIP.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Each case gets a folder of its own, so a program left from one row cannot be found in place
    // of another's.
    TestFolder root;
    root.Write(c.file, kEchoArgs, true);
    ScopedCurrentFolder here(root.path());
    ScopedEnv no_comspec("COMSPEC", std::nullopt);
    RunCommand(root.path() + c.command + " -O x > OUT");
    EXPECT_EQ(root.Read("OUT"), "-O\nx\n");
  }
}

TEST(RunCommandTest, BareNameIsFoundOnPath) {
  TestFolder root;
  root.Write("bin/myeditor", kEchoArgs, true);
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  // The first PATH folder does not exist, so the search has to go on to the next one.
  ScopedEnv path("PATH", "/nonexistent:" + (root / "bin"));
  RunCommand("MYEDITOR " + root.path() + "\\MSGTEMP$ >OUT");
  // The name is matched case-blind, but the argument keeps its backslash and its "$" unchanged.
  EXPECT_EQ(root.Read("OUT"), root.path() + "\\MSGTEMP$\n");
}

TEST(RunCommandTest, UnknownProgramIsBadCommandOrFileName) {
  TestFolder root;
  root.Write("data.txt", "not a program");           // found, but not executable
  root.Write("junk.exe", "\x01\x02 garbage", true);  // executable, but no program
  ScopedCurrentFolder here(root.path());
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  ScopedEnv path("PATH", root.path());
  for (const std::string& command :
       {root.path() + "\\NOPE.EXE", std::string("nope"), root.path() + "\\DATA.TXT"}) {
    SCOPED_TRACE(command);
    // The failure is reported as output text, in the redirected file when there is one, and raises
    // no error number.
    EXPECT_EQ(ErrorsOf([&] { RunCommand(command + " >OUT"); }), std::vector<int>{});
    EXPECT_EQ(root.Read("OUT"), "Bad command or file name\r\n");
  }
  // Puts the cursor on row 1, so the message of the run without a redirection is found there.
  ClearScreen();
  RunCommand(root.path() + "\\NOPE.EXE");
  EXPECT_EQ(Trim(Screen().RowText(1)), "Bad command or file name");
}

TEST(RunCommandTest, RedirectionThatCannotBeMadeRunsNothing) {
  TestFolder root;
  // The script logs beside itself rather than to standard output, so a run would show even with
  // the redirection failed.
  root.Write("prog", "#!/bin/sh\necho ran > \"$0.log\"\n", true);
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  ClearScreen();
  EXPECT_EQ(ErrorsOf([&] { RunCommand(root / "prog > " + (root / "NO\\SUCH\\OUT")); }),
            std::vector<int>{});
  EXPECT_EQ(Trim(Screen().RowText(1)), "File creation error");
  EXPECT_FALSE(root.Has("prog.log"));
}

// Whatever stands at the redirection's name that is no plain file is neither followed,
// written nor waited on: the interpreter says it cannot create the file and runs nothing.
TEST(RunCommandTest, RedirectionOntoALinkOrAFifoRunsNothingAndWritesNothing) {
  const struct {
    const char* name;
    std::function<void(const TestFolder&)> make;  // makes INBOUND/ZIP$.TMP
  } rows[] = {
      {"a link to a file",
       [](const TestFolder& root) {
         ASSERT_EQ(symlink((root / "KEEP.TXT").c_str(), (root / "INBOUND/ZIP$.TMP").c_str()), 0);
       }},
      // Followed, the open would make the file the link points at.
      {"a dangling link",
       [](const TestFolder& root) {
         ASSERT_EQ(symlink((root / "MADE.TXT").c_str(), (root / "INBOUND/ZIP$.TMP").c_str()), 0);
       }},
      {"a FIFO",
       [](const TestFolder& root) {
         ASSERT_EQ(mkfifo((root / "INBOUND/ZIP$.TMP").c_str(), 0600), 0);
       }},
      {"a device",
       [](const TestFolder& root) {
         ASSERT_EQ(symlink("/dev/full", (root / "INBOUND/ZIP$.TMP").c_str()), 0);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder root;
    root.Write("prog", "#!/bin/sh\necho ran > \"$0.log\"\n", true);
    root.Write("KEEP.TXT", "kept");
    root.Write("GEN/1.MSG", "");
    std::filesystem::create_directories(root / "INBOUND");
    row.make(root);
    ScopedEnv no_comspec("COMSPEC", std::nullopt);
    const std::string target = root.path() + "\\INBOUND\\ZIP$.TMP";
    EXPECT_FALSE(VisitDirListing("DIR " + root.path() + "\\GEN > " + target, [](const char*) {}));
    for (const std::string& command : {root / "prog", "DIR " + root.path() + "\\GEN"}) {
      SCOPED_TRACE(command);
      ClearScreen();
      EXPECT_EQ(ErrorsOf([&] { RunCommand(command + " >" + target); }), std::vector<int>{});
      EXPECT_EQ(Trim(Screen().RowText(1)), "File creation error");
    }
    EXPECT_FALSE(root.Has("prog.log"));
    EXPECT_EQ(root.Read("KEEP.TXT"), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "MADE.TXT")));
  }
}

TEST(RunCommandTest, ComspecRunsTheLineBehindSlashC) {
  TestFolder root;
  root.Write("shell", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n",
             true);
  ScopedEnv comspec("COMSPEC", root / "shell");
  RunCommand("DIR x > $DIRTEMP.DAT");
  // Two log lines mean two arguments: "/C" and the whole line in one piece, its redirection not
  // interpreted.
  EXPECT_EQ(root.Read("shell.log"), "/C\nDIR x > $DIRTEMP.DAT\n");
  EXPECT_FALSE(root.Has("$DIRTEMP.DAT"));

  ScopedEnv missing("COMSPEC", root / "none");
  // A COMSPEC that names no program raises an error number, unlike an unknown program in a line
  // interpreted here, which only prints a message.
  EXPECT_EQ(ErrorsOf([] { RunCommand("DIR"); }), std::vector<int>{kIllegalFunctionCall});
}

TEST(RunCommandTest, EmptyLineStartsTheUsersShell) {
  TestFolder root;
  root.Write("myshell", "#!/bin/sh\necho started > \"$0.log\"\n", true);
  // With COMSPEC set, an empty line would start that program instead of the one in SHELL.
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  ScopedEnv shell("SHELL", root / "myshell");
  RunCommand("");
  EXPECT_EQ(root.Read("myshell.log"), "started\n");
}

}  // namespace
}  // namespace platform
