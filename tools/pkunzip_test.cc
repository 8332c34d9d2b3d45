// The archiver, run as the distributor runs it: on a folder of archives, its output
// captured in a file of that folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/text_ops.h"
#include "tests/support/test_files.h"
#include "tools/archiver_lines.h"
#include "tools/zip_maker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;
using tools::WriteZip;
using Kind = tools::ZipMember::Kind;

// The folder with an empty INBOUND in it.
std::string WithInbound(const support::TestFolder& folder) {
  fs::create_directory(folder / "INBOUND");
  return folder.path();
}

// How a run of the archiver is started: settings added to the environment, and a program
// it runs under (strace).
struct Launch {
  std::vector<std::string> settings;  // "NAME=VALUE"
  std::vector<std::string> wrapper;
  long* peak_kib = nullptr;  // set to the archiver's peak memory
  bool spool = false;        // -S: the members into the folder's MEMBERS.$$$
  bool packets = false;      // -Q in place of -O, and no folder: the QWK packets named
};

// Runs "PKUNZIP -O <pattern> <folder>" with its output captured in a file, and gives the
// output without its last line.
std::string RunPkunzip(const std::string& pattern, const std::string& folder,
                       const std::string& capture, const Launch& launch = {}) {
  const std::string program = std::string(std::getenv("ROVIK_BIN")) + "/pkunzip";
  std::vector<std::string> args = launch.wrapper;
  args.push_back(program);
  args.emplace_back(launch.packets ? "-Q" : "-O");
  if (launch.spool) args.emplace_back("-S");
  args.push_back(pattern);
  if (!launch.packets) args.push_back(folder);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = launch.settings;
  // The leak checker of a sanitizer build cannot run under a tracer.
  if (!launch.wrapper.empty()) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                       ":detect_leaks=0");
  }
  std::vector<char*> env;
  for (std::string& setting : settings) env.push_back(setting.data());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  if (launch.peak_kib != nullptr) *launch.peak_kib = usage.ru_maxrss;
  // Every run ends with its finished line, which tells a reader the output is whole.
  std::string output = ReadFile(capture);
  const std::string finished = "PKUNZIP: finished: " + pattern + "\r\n";
  // (No output at all: a run under a tracer that could not start it.)
  EXPECT_TRUE(output.empty() || output.ends_with(finished)) << output;
  if (output.ends_with(finished)) output.resize(output.size() - finished.size());
  return output;
}

// The distributor's run: "PKUNZIP -O top\INBOUND\* top\INBOUND >top\INBOUND\ZIP$.TMP".
std::string Unzip(const std::string& top, const Launch& launch = {}) {
  const std::string inbound = top + "\\INBOUND";
  return RunPkunzip(inbound + "\\*", inbound, top + "/INBOUND/ZIP$.TMP", launch);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Has(const std::string& output, const std::string& line) {
  return output.find(line + "\r\n") != std::string::npos;
}

// The byte offset of a text in a file (the member data of a stored archive).
size_t OffsetOf(const std::string& path, const std::string& text) {
  return ReadFile(path).find(text);
}

TEST(PkunzipTest, StoredAndDeflatedMembersAreExtractedWhole) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  std::string big;
  for (int k = 0; k < 5000; ++k) big += "Line " + std::to_string(k) + " of the bag\r\n";
  WriteZip(top + "/INBOUND/MAIL1.ZIP",
           {{"BAG1.TXT", "stored text\r\n", Kind::kStored}, {"BAG2.TXT", big, Kind::kDeflated}});

  std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  // Each file is named ahead, by its identity, before it gets the name.
  for (const char* name : {"BAG1.TXT", "BAG2.TXT"}) {
    struct stat st;
    ASSERT_EQ(stat((top + "/INBOUND/" + name).c_str(), &st), 0);
    const std::string naming = std::string("PKUNZIP: naming: ") + std::to_string(st.st_dev) + "." +
                               std::to_string(st.st_ino) + " " + inbound + "\\" + name + "\r\n";
    const size_t at = output.find(naming);
    ASSERT_NE(at, std::string::npos) << output;
    output.erase(at, naming.size());
  }
  EXPECT_EQ(output, "PKUNZIP: archive: " + inbound + "\\MAIL1.ZIP\r\n" + "  Exploding: " + inbound +
                        "\\BAG1.TXT\r\n" + "  Exploding: " + inbound + "\\BAG2.TXT\r\n" +
                        "PKUNZIP: unpacked: " + inbound + "\\MAIL1.ZIP\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG1.TXT"), "stored text\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG2.TXT"), big);
  EXPECT_EQ(Names(top + "/INBOUND"),
            (std::vector<std::string>{"BAG1.TXT", "BAG2.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
}

TEST(PkunzipTest, ArchivesAreReadInNameOrderAndNoMemberReplacesAnotherOfTheRun) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  WriteZip(top + "/INBOUND/MAIL2.ZIP", {{"BAG.TXT", "second\r\n"}});
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {{"bag.txt", "first\r\n"}, {"BAG.TXT", "again\r\n"}});
  // A member named like an archive of the run does not replace it either.
  WriteZip(top + "/INBOUND/MAIL3.ZIP", {{"MAIL2.ZIP", "not an archive\r\n"}});

  const std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  EXPECT_LT(output.find("MAIL1.ZIP"), output.find("MAIL2.ZIP"));
  EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\BAG.TXT"));
  EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\BAG~1.TXT"));
  EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\BAG~2.TXT"));
  EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\MAIL2~1.ZIP"));
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG.TXT"), "first\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG~1.TXT"), "again\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG~2.TXT"), "second\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/MAIL2~1.ZIP"), "not an archive\r\n");
}

// With -S the members lie one after the other in one file, each named on a line with its
// place; a member that is not whole and an archive refused leave none of their bytes.
TEST(PkunzipTest, SpooledMembersLieOneAfterAnotherAndOnlyWholeOnesStay) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const std::string zip = top + "/INBOUND/MAIL1.ZIP";
  WriteZip(zip, {{"BAG.TXT", "first\r\n"},
                 {"BAD.TXT", "Original text of the bag\r\n", Kind::kStored},
                 {"BAG.TXT", "again\r\n"}});
  std::string bytes = ReadFile(zip);
  bytes[OffsetOf(zip, "Original")] = 'X';  // the data still reads; only its CRC is wrong
  WriteFile(zip, bytes);
  WriteZip(top + "/INBOUND/MAIL2.ZIP",
           {{"GOOD.TXT", "good\r\n"}, {"ZEROS.TXT", std::string(1 << 20, '\0')}});
  WriteZip(top + "/INBOUND/MAIL3.ZIP", {{"BAG.TXT", "third\r\n"}});
  Launch launch;
  launch.spool = true;

  const std::string out = top + "\\OUT";
  const std::string output =
      RunPkunzip(top + "\\INBOUND\\*", out, top + "/INBOUND/ZIP$.TMP", launch);

  EXPECT_EQ(ReadFile(top + "/OUT/MEMBERS.$$$"), "first\r\nagain\r\nthird\r\n");
  EXPECT_EQ(Names(top + "/OUT"), std::vector<std::string>{"MEMBERS.$$$"});
  EXPECT_TRUE(Has(output, "PKUNZIP: spooled: 0 7 " + out + "\\BAG.TXT")) << output;
  EXPECT_TRUE(Has(output, "PKUNZIP: spooled: 7 7 " + out + "\\BAG~1.TXT")) << output;
  EXPECT_TRUE(Has(output, "PKUNZIP: spooled: 14 7 " + out + "\\BAG~2.TXT")) << output;
  EXPECT_NE(output.find("PKUNZIP: damaged: BAD.TXT: "), std::string::npos) << output;
  EXPECT_NE(output.find("PKUNZIP: refused: " + top + "\\INBOUND\\MAIL2.ZIP: "), std::string::npos)
      << output;
  EXPECT_EQ(output.find("GOOD.TXT"), std::string::npos) << output;
  EXPECT_EQ(output.find("Exploding"), std::string::npos) << output;
}

TEST(PkunzipTest, FileOfAnEarlierRunIsOverwritten) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  fs::create_directory(top + "/OUT");
  WriteFile(top + "/OUT/BAG.TXT", "left over\r\n");
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {{"BAG.TXT", "new\r\n"}});

  const std::string output =
      RunPkunzip(top + "\\INBOUND\\*", top + "\\OUT", top + "/INBOUND/ZIP$.TMP");

  EXPECT_TRUE(Has(output, "  Exploding: " + top + "\\OUT\\BAG.TXT")) << output;
  EXPECT_EQ(ReadFile(top + "/OUT/BAG.TXT"), "new\r\n");
  EXPECT_EQ(Names(top + "/OUT"), (std::vector<std::string>{"BAG.TXT"}));
}

TEST(PkunzipTest, NamesAreFlattenedToDosNames) {
  const struct {
    std::string member;
    std::string file;
  } rows[] = {
      {"MAIL/DAY1/BAG.TXT", "BAG.TXT"},
      {"bag one.txt", "BAG_ONE.TXT"},
      {"averylongname.text", "AVERYLON.TEX"},
      {"./NOEXT", "NOEXT"},
      {"con.txt", "_CON.TXT"},  // a device name would open the device, not the file
      {"LPT1", "_LPT1"},
      {"a.b.c", "A_B.C"},
      {"J\x81rgen.txt", "J_RGEN.TXT"},  // code page 437
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    const support::TestFolder folder;
    const std::string top = WithInbound(folder);
    WriteZip(top + "/INBOUND/MAIL1.ZIP", {{row.member, "text\r\n"}});
    const std::string output = Unzip(top);
    EXPECT_TRUE(Has(output, "  Exploding: " + top + "\\INBOUND\\" + row.file)) << output;
    EXPECT_EQ(ReadFile(top + "/INBOUND/" + row.file), "text\r\n");
  }
}

TEST(PkunzipTest, MemberClimbingOutOfTheFolderIsRefused) {
  const struct {
    tools::ZipMember member;
    std::string line;  // the refusal, up to its reason
  } rows[] = {
      {{"../OUTSIDE.TXT", "x"}, "PKUNZIP: refused: ../OUTSIDE.TXT: "},
      {{"MAIL/../../OUTSIDE.TXT", "x"}, "PKUNZIP: refused: MAIL/../../OUTSIDE.TXT: "},
      {{"/tmp/OUTSIDE.TXT", "x"}, "PKUNZIP: refused: /tmp/OUTSIDE.TXT: "},
      {{"\\OUTSIDE.TXT", "x"}, "PKUNZIP: refused: /OUTSIDE.TXT: "},  // read as "/"
      {{"C:OUTSIDE.TXT", "x"}, "PKUNZIP: refused: C:OUTSIDE.TXT: "},
      {{"LINK.TXT", "../OUTSIDE.TXT", Kind::kSymlink}, "PKUNZIP: refused: LINK.TXT: "},
      {{"LINK.TXT", "/etc/passwd", Kind::kSymlink}, "PKUNZIP: refused: LINK.TXT: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member.name);
    const support::TestFolder folder;
    const std::string top = WithInbound(folder);
    WriteZip(top + "/INBOUND/MAIL1.ZIP", {row.member, {"GOOD.TXT", "good\r\n"}});

    const std::string output = Unzip(top);

    const std::string inbound = top + "\\INBOUND";
    EXPECT_NE(output.find(row.line), std::string::npos) << output;
    EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\GOOD.TXT"));
    EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + inbound + "\\MAIL1.ZIP"));
    EXPECT_EQ(output.find("PKUNZIP: unpacked:"), std::string::npos);
    EXPECT_EQ(Names(top), (std::vector<std::string>{"INBOUND"}));
    EXPECT_EQ(Names(top + "/INBOUND"),
              (std::vector<std::string>{"GOOD.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
  }
}

// The distributor reads every "  Exploding:" line as a file to open and file, so a member's
// name, which comes from the network, must not add lines of its own to the output.
TEST(PkunzipTest, MemberNameCannotAddLinesToTheOutput) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const std::string outside = top + "/OUTSIDE.TXT";
  WriteZip(top + "/INBOUND/MAIL1.ZIP",
           {{"../x\r\n  Exploding: " + outside + "\nPKUNZIP: can't find: *\x1a", "x"},
            {"GOOD.TXT", "good\r\n"}});

  const std::string output = Unzip(top);

  std::istringstream lines(output);
  std::vector<std::string> exploded;
  for (std::string line; std::getline(lines, line, '\n');) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with("\r"));
    line.pop_back();
    EXPECT_EQ(line.find_first_of("\r\x1a"), std::string::npos);
    EXPECT_FALSE(line.starts_with("PKUNZIP: can't find:"));
    if (line.starts_with("  Exploding:")) exploded.push_back(line);
  }
  EXPECT_EQ(exploded, (std::vector<std::string>{"  Exploding: " + top + "\\INBOUND\\GOOD.TXT"}));
}

// The packet line of a file as the test finds it: device.inode, size, modified, the path.
std::string PacketLine(const std::string& host_path, const std::string& dos_path) {
  struct stat st;
  EXPECT_EQ(lstat(host_path.c_str(), &st), 0) << host_path;
  return "PKUNZIP: packet: " + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " +
         std::to_string(st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec) + " " + dos_path +
         "\r\n";
}

// The archive's bytes up to a few of its directory: a download that broke off after the
// last member.
void CutInTheDirectory(const std::string& host_path) {
  const std::string bytes = ReadFile(host_path);
  WriteFile(host_path, bytes.substr(0, bytes.find("PK\x01\x02") + 10));
}

// With -Q nothing is unpacked: an archive holding CONTROL.DAT, in any case and in any of its
// folders, ZIP64 too, is named by the file read, and so is one cut short before CONTROL.DAT
// that holds MESSAGES.DAT; a link, a FIFO (not waited on), an archive without either or
// with MESSAGES.DAT alone but whole, and a file of no archive are not.
TEST(PkunzipTest, PacketSwitchNamesEachArchiveHoldingControlDatByTheFileItRead) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const std::string in = top + "/INBOUND", dos_in = top + "\\INBOUND";
  WriteZip(in + "/PLAIN.QWK", {{"CONTROL.DAT", "board\r\n"}, {"MESSAGES.DAT", "m"}});
  WriteZip(in + "/FOLDER.QWK", {{"qwk/Control.Dat", "board\r\n", Kind::kStored}});
  WriteZip(in + "/BIG.QWK", {{"MESSAGES.DAT", "m"}, {"CONTROL.DAT", "board\r\n"}}, true);
  WriteZip(in + "/BAG.ZIP", {{"CONTROL.TXT", "x"}, {"CONTROL.DAT.OLD", "x"}});
  WriteZip(in + "/CUT.QWK", {{"MESSAGES.DAT", "m"}});
  CutInTheDirectory(in + "/CUT.QWK");
  WriteZip(in + "/DATA.ZIP", {{"MESSAGES.DAT", "m"}});
  WriteFile(in + "/JUNK.QWK", "CONTROL.DAT PK\x05\x06");
  fs::create_symlink("PLAIN.QWK", in + "/LINK.QWK");
  ASSERT_EQ(mkfifo((in + "/FIFO.QWK").c_str(), 0644), 0);
  std::string list;
  for (const char* name : {"PLAIN.QWK", "FOLDER.QWK", "BIG.QWK", "BAG.ZIP", "CUT.QWK", "DATA.ZIP",
                           "JUNK.QWK", "LINK.QWK", "FIFO.QWK"}) {
    list += dos_in + "\\" + name + "\r\n";
  }
  WriteFile(top + "/LIST", list);
  const std::vector<std::string> before = Names(in);

  Launch launch;
  launch.packets = true;
  const std::string output = RunPkunzip("@" + top + "\\LIST", "", top + "/OUT", launch);

  EXPECT_EQ(output, PacketLine(in + "/PLAIN.QWK", dos_in + "\\PLAIN.QWK") +
                        PacketLine(in + "/FOLDER.QWK", dos_in + "\\FOLDER.QWK") +
                        PacketLine(in + "/BIG.QWK", dos_in + "\\BIG.QWK") +
                        PacketLine(in + "/CUT.QWK", dos_in + "\\CUT.QWK"));
  EXPECT_EQ(Names(in), before);
}

// Every line the archiver writes is of a kind its parser knows, and each run gives the
// kinds it should: the parser and the writer cannot drift apart.
TEST(PkunzipTest, EveryLineWrittenIsOfAKindTheParserKnows) {
  using tools::LineKind;
  enum Switch { kNone, kSpool, kPackets };
  const struct Row {
    const char* name;
    std::vector<tools::ZipMember> members;  // of INBOUND\\MAIL1.ZIP
    const char* junk;                       // else its bytes; null: no file at all
    Switch with;
    const char* setting;
    std::set<LineKind> kinds;  // besides the finished line
    bool cut_short = false;    // the archive ends in its directory
  } rows[] = {
      {"extracted",
       {{"BAG1.TXT", "mail"}},
       nullptr,
       kNone,
       nullptr,
       {LineKind::kArchive, LineKind::kNaming, LineKind::kExploding, LineKind::kUnpacked}},
      {"spooled",
       {{"BAG1.TXT", "mail"}},
       nullptr,
       kSpool,
       nullptr,
       {LineKind::kArchive, LineKind::kSpooled, LineKind::kUnpacked}},
      {"a link refused",
       {{"LINK.TXT", "/etc/passwd", Kind::kSymlink}},
       nullptr,
       kNone,
       nullptr,
       {LineKind::kArchive, LineKind::kRefused, LineKind::kIncomplete}},
      {"no room",
       {{"BAG1.TXT", "mail"}},
       nullptr,
       kNone,
       "ROVIK_MIN_FREE_MB=99999999",
       {LineKind::kArchive, LineKind::kNoRoom, LineKind::kIncomplete}},
      {"a packet", {{"CONTROL.DAT", "board"}}, nullptr, kPackets, nullptr, {LineKind::kPacket}},
      // Every member whole, and the archive cut short all the same.
      {"cut short",
       {{"BAG1.TXT", "mail"}},
       nullptr,
       kSpool,
       nullptr,
       {LineKind::kArchive, LineKind::kSpooled, LineKind::kCutShort, LineKind::kIncomplete},
       true},
      {"no archive",
       {},
       "PK no archive",
       kNone,
       nullptr,
       {LineKind::kArchive, LineKind::kDamaged, LineKind::kIncomplete, LineKind::kCantFind}},
      {"nothing there", {}, nullptr, kNone, nullptr, {LineKind::kCantFind}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    const std::string top = WithInbound(folder);
    if (!row.members.empty()) WriteZip(top + "/INBOUND/MAIL1.ZIP", row.members);
    if (row.cut_short) CutInTheDirectory(top + "/INBOUND/MAIL1.ZIP");
    if (row.junk != nullptr) WriteFile(top + "/INBOUND/MAIL1.ZIP", row.junk);
    Launch launch;
    launch.spool = row.with == kSpool;
    launch.packets = row.with == kPackets;
    if (row.setting != nullptr) launch.settings.emplace_back(row.setting);
    const std::string pattern = top + "\\INBOUND\\MAIL1.ZIP";
    const std::string output = RunPkunzip(pattern, top + "\\OUT", top + "/CAPTURE", launch);

    std::set<LineKind> kinds;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      line.pop_back();  // the CR
      const tools::ArchiverLine parsed = tools::ParseArchiverLine(line);
      EXPECT_NE(parsed.kind, LineKind::kUnknown) << line;
      tools::PacketFile packet;
      if (parsed.kind == LineKind::kPacket) {
        EXPECT_TRUE(tools::ParsePacketText(parsed.rest, packet)) << line;
        EXPECT_EQ(packet.path, pattern);
      }
      kinds.insert(parsed.kind);
    }
    EXPECT_EQ(kinds, row.kinds) << output;
  }
}

// A member name or an archive's name can be anything: only the line's kind tells this
// machine's failure from the archive's.
TEST(ArchiverLinesTest, KindAndTextOfEachLine) {
  using tools::LineKind;
  const struct Row {
    const char* line;
    LineKind kind;
    const char* rest;
  } rows[] = {
      {"  Exploding: A\\BAG1.TXT", LineKind::kExploding, "A\\BAG1.TXT"},
      {"PKUNZIP: spooled: 0 5 A\\B.TXT", LineKind::kSpooled, "0 5 A\\B.TXT"},
      {"PKUNZIP: unwritten: B.TXT: cannot write: disk full", LineKind::kUnwritten,
       "B.TXT: cannot write: disk full"},
      {"PKUNZIP: damaged: X: cannot write: ZIP bad CRC", LineKind::kDamaged,
       "X: cannot write: ZIP bad CRC"},
      {"PKUNZIP: finished: @LIST", LineKind::kFinished, "@LIST"},
      {"PKUNZIP: finished:", LineKind::kUnknown, ""},  // cut short before its blank
      {"PKUNZIP: later: x", LineKind::kUnknown, ""},
      {"pkunzip: archive: A", LineKind::kUnknown, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const tools::ArchiverLine parsed = tools::ParseArchiverLine(row.line);
    EXPECT_EQ(parsed.kind, row.kind);
    EXPECT_EQ(parsed.rest, row.rest);
  }
  // A packet line's text, and texts that are none.
  tools::PacketFile file;
  ASSERT_TRUE(tools::ParsePacketText("2049.77 4096 1798663538890458871 A\\B C.QWK", file));
  EXPECT_EQ(tools::PacketText(file), "2049.77 4096 1798663538890458871 A\\B C.QWK");
  EXPECT_EQ(file.inode, 77u);
  EXPECT_EQ(file.path, "A\\B C.QWK");
  for (const char* bad : {"", "2049.77 4096 1798663538890458871 ", "2049 4096 1 A", "x.1 2 3 A",
                          "2049.77 -4096x 1 A"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tools::ParsePacketText(bad, file));
  }
}

TEST(PkunzipTest, MemberWithBadCrcIsNotExtracted) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const std::string zip = top + "/INBOUND/MAIL1.ZIP";
  WriteZip(zip, {{"BAD.TXT", "Original text of the bag\r\n", Kind::kStored},
                 {"GOOD.TXT", "good\r\n", Kind::kStored}});
  std::string bytes = ReadFile(zip);
  bytes[OffsetOf(zip, "Original")] = 'X';  // the data still reads; only its CRC is wrong
  WriteFile(zip, bytes);

  const std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  EXPECT_NE(output.find("PKUNZIP: damaged: BAD.TXT: "), std::string::npos) << output;
  EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\GOOD.TXT"));
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + inbound + "\\MAIL1.ZIP"));
  EXPECT_EQ(Names(top + "/INBOUND"),
            (std::vector<std::string>{"GOOD.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
}

TEST(PkunzipTest, DamagedDeflatedDataIsNotExtracted) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const std::string zip = top + "/INBOUND/MAIL1.ZIP";
  std::string text;
  for (int k = 0; k < 2000; ++k) text += std::to_string(k * 7919 % 1000) + " words\r\n";
  WriteZip(zip, {{"BAG.TXT", text, Kind::kDeflated}});
  std::string bytes = ReadFile(zip);
  for (size_t k = 60; k < 200; ++k) bytes[k] = static_cast<char>(bytes[k] ^ 0x5a);
  WriteFile(zip, bytes);

  const std::string output = Unzip(top);

  EXPECT_NE(output.find("PKUNZIP: damaged: "), std::string::npos) << output;
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + top + "\\INBOUND\\MAIL1.ZIP"));
  EXPECT_EQ(output.find("Exploding"), std::string::npos);
  EXPECT_EQ(Names(top + "/INBOUND"), (std::vector<std::string>{"MAIL1.ZIP", "ZIP$.TMP"}));
}

TEST(PkunzipTest, FileThatIsNoArchiveIsNamedAndNothingFound) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  WriteFile(top + "/INBOUND/NOTES.TXT", "just some text\r\n");

  const std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + inbound + "\\NOTES.TXT")) << output;
  EXPECT_TRUE(output.ends_with("PKUNZIP: can't find: " + inbound + "\\*\r\n")) << output;
}

TEST(PkunzipTest, OwnOutputFileIsNoArchive) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  EXPECT_EQ(Unzip(top), "PKUNZIP: can't find: " + top + "\\INBOUND\\*\r\n");
}

TEST(PkunzipTest, EmptyArchiveIsFoundAndUnpacked) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {});
  EXPECT_TRUE(Has(Unzip(top), "PKUNZIP: unpacked: " + top + "\\INBOUND\\MAIL1.ZIP"));
}

// Bytes that do not compress: a member of them costs its size in the archive too.
std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return bytes;
}

// Sets a field of the member's local header and of its central directory entry (at the
// offsets given in each), as a hostile archive may.
void SetField(const std::string& zip, const std::string& member, size_t local_at, size_t central_at,
              int width, uint32_t value) {
  std::string bytes = ReadFile(zip);
  const auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const struct {
    std::string signature;
    size_t field_at, name_length_at, name_at;
  } headers[] = {{"PK\x03\x04", local_at, 26, 30}, {"PK\x01\x02", central_at, 28, 46}};
  for (const auto& header : headers) {
    for (size_t at = bytes.find(header.signature); at != std::string::npos;
         at = bytes.find(header.signature, at + 1)) {
      if (bytes.compare(at + header.name_at, le16(at + header.name_length_at), member) != 0) {
        continue;
      }
      for (int k = 0; k < width; ++k) {
        bytes[at + header.field_at + k] = static_cast<char>(value >> (8 * k));
      }
    }
  }
  WriteFile(zip, bytes);
}

// The member declares an unpacked size of 10 bytes.
void DeclareTenBytes(const std::string& zip, const std::string& member) {
  SetField(zip, member, 22, 24, 4, 10);
}

// The member's data, stored, are read as LZMA: they begin with the LZMA properties, which
// ask for a 2 GiB dictionary.
const std::string kLzmaPrefix("\x09\x14\x05\x00\x5d\x00\x00\x00\x80", 9);
void MakeLzma(const std::string& zip, const std::string& member) {
  SetField(zip, member, 8, 10, 2, 14);
}
// The reader takes the low byte of the method alone: 270 is LZMA too.
void MakeLzmaOf270(const std::string& zip, const std::string& member) {
  SetField(zip, member, 8, 10, 2, 270);
}

// The archiver stays small whatever the archive: the limit of the tests, with room for the
// sanitizers' own memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakKiB = 256 << 10;
#else
constexpr long kPeakKiB = 64 << 10;
#endif

TEST(PkunzipTest, ArchivePastALimitIsRefusedAndNothingOfItStays) {
  std::vector<tools::ZipMember> many;
  for (int k = 0; k < 60; ++k) many.push_back({"BAG" + std::to_string(k) + ".TXT", "text\r\n"});
  const std::string text = Noise(50000, 7);
  const struct {
    std::string title;
    std::vector<tools::ZipMember> members;
    std::vector<std::string> settings;
    void (*patch)(const std::string& zip, const std::string& member);
    std::string patched;  // the member it changes
    std::string reason;
  } rows[] = {
      {"a zip bomb",
       {{"GOOD.TXT", "good\r\n"}, {"ZEROS.TXT", std::string(1 << 20, '\0')}},
       {},
       nullptr,
       "",
       "unpacks to 1048582 bytes from "},
      {"past the size",
       {{"GOOD.TXT", "good\r\n"}, {"ZEROS.TXT", std::string(2 << 20, '\0')}},
       {"ROVIK_MAX_RATIO=100000", "ROVIK_MAX_UNPACKED_MB=1"},
       nullptr,
       "",
       "unpacks to 2097158 bytes, past the limit of 1048576 bytes (ROVIK_MAX_UNPACKED_MB)"},
      {"past the members",
       many,
       {"ROVIK_MAX_MEMBERS=50"},
       nullptr,
       "",
       "holds more than 50 members, the limit (ROVIK_MAX_MEMBERS)"},
      // The data is counted as it comes out, and the member stopped at its declared size.
      {"a lying size, stored",
       {{"GOOD.TXT", "good\r\n"}, {"BIG.TXT", text, Kind::kStored}},
       {},
       DeclareTenBytes,
       "BIG.TXT",
       "BIG.TXT unpacks to more than the 10 bytes it declares"},
      {"a lying size, deflated",
       {{"GOOD.TXT", "good\r\n"}, {"ZEROS.TXT", std::string(8 << 20, '\0')}},
       {},
       DeclareTenBytes,
       "ZEROS.TXT",
       "ZEROS.TXT unpacks to more than the 10 bytes it declares"},
      // The decoder would take the dictionary before a byte came out.
      {"a huge dictionary",
       {{"GOOD.TXT", "good\r\n"}, {"LZMA.TXT", kLzmaPrefix + "data", Kind::kStored}},
       {},
       MakeLzma,
       "LZMA.TXT",
       "LZMA.TXT needs a dictionary of 2147483648 bytes to unpack, past the limit of "},
      {"a huge dictionary, method 270",
       {{"GOOD.TXT", "good\r\n"}, {"LZMA.TXT", kLzmaPrefix + "data", Kind::kStored}},
       {},
       MakeLzmaOf270,
       "LZMA.TXT",
       "LZMA.TXT needs a dictionary of 2147483648 bytes to unpack, past the limit of "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const support::TestFolder folder;
    const std::string top = WithInbound(folder);
    WriteZip(top + "/INBOUND/MAIL1.ZIP", row.members);
    if (row.patch != nullptr) row.patch(top + "/INBOUND/MAIL1.ZIP", row.patched);
    WriteZip(top + "/INBOUND/MAIL2.ZIP", {{"OTHER.TXT", "other\r\n"}});
    long peak_kib = 0;

    const std::string output = Unzip(top, {row.settings, {}, &peak_kib});

    const std::string mail1 = top + "\\INBOUND\\MAIL1.ZIP";
    const size_t refused = output.find("PKUNZIP: refused: " + mail1 + ": " + row.reason);
    ASSERT_NE(refused, std::string::npos) << output;
    EXPECT_NE(output.find("\r\nPKUNZIP: incomplete: " + mail1 + "\r\n", refused),
              std::string::npos);
    EXPECT_EQ(output.find("  Exploding: " + top + "\\INBOUND\\GOOD.TXT"), std::string::npos);
    EXPECT_TRUE(Has(output, "PKUNZIP: unpacked: " + top + "\\INBOUND\\MAIL2.ZIP"));
    EXPECT_EQ(Names(top + "/INBOUND"),
              (std::vector<std::string>{"MAIL1.ZIP", "MAIL2.ZIP", "OTHER.TXT", "ZIP$.TMP"}));
    EXPECT_LT(peak_kib, kPeakKiB);
  }
}

// Every member gets a name of its own, numbered past the names taken, also where a member's
// own name is the numbered form of another's.
TEST(PkunzipTest, ManyMembersOfOneNameEachGetAFreeName) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  std::vector<tools::ZipMember> members = {{"BAGTEX~2.TXT", "member 0\r\n"}};
  for (int k = 1; k <= 1500; ++k) {
    members.push_back({"BagText1.txt", "member " + std::to_string(k) + "\r\n"});
  }
  WriteZip(top + "/INBOUND/MAIL1.ZIP", members);

  const std::string output = Unzip(top);

  std::istringstream lines(output);
  std::set<std::string> names;
  int k = 0;
  for (std::string line; std::getline(lines, line, '\n');) {
    if (!line.starts_with("  Exploding: ")) continue;
    line.pop_back();  // the CR
    const std::string name = line.substr(line.rfind('\\') + 1);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second);
    EXPECT_EQ(ReadFile(top + "/INBOUND/" + name), "member " + std::to_string(k++) + "\r\n");
  }
  EXPECT_EQ(k, 1501);
  EXPECT_TRUE(names.count("BAGTEXT1.TXT") && names.count("BAGTEX~1.TXT") &&
              names.count("BAGTEX~3.TXT") && names.count("BAGT~100.TXT") &&
              names.count("BAG~1000.TXT"));
  EXPECT_EQ(Names(top + "/INBOUND").size(), 1503u);
  EXPECT_TRUE(Has(output, "PKUNZIP: unpacked: " + top + "\\INBOUND\\MAIL1.ZIP"));
}

// A write that fails is an unwritten member, this machine's failure rather than the
// archive's: its scratch file goes, and no file, whole or cut, is left under its name.
TEST(PkunzipTest, FailedWriteIsAnUnwrittenMemberAndLeavesNoFile) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed (scripts/install-deps adds it)";
  }
  const struct {
    std::string error;
    std::string reason;
  } rows[] = {{"ENOSPC", "cannot write: disk full"}, {"EIO", "cannot write: Input/output error"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    const support::TestFolder folder;
    const std::string top = WithInbound(folder);
    WriteZip(top + "/INBOUND/MAIL1.ZIP", {{"BAG1.TXT", "first\r\n"}, {"BAG2.TXT", "second\r\n"}});
    // The first write is the first member's data: the output is written at the end.
    const Launch launch = {{},
                           {"strace", "-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                            "inject=write:error=" + row.error + ":when=1"},
                           nullptr};

    const std::string output = Unzip(top, launch);

    if (output.empty()) GTEST_SKIP() << "strace cannot trace programs here";
    const std::string inbound = top + "\\INBOUND";
    EXPECT_TRUE(Has(output, "PKUNZIP: unwritten: BAG1.TXT: " + row.reason)) << output;
    EXPECT_TRUE(Has(output, "  Exploding: " + inbound + "\\BAG2.TXT"));
    EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + inbound + "\\MAIL1.ZIP"));
    EXPECT_EQ(Names(top + "/INBOUND"),
              (std::vector<std::string>{"BAG2.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
  }
}

// A small file system of its own, mounted for one test and gone after it.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    fs::create_directory(path);
    mounted_ = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(PkunzipTest, FullDiskIsAnUnwrittenMemberAndTooLittleRoomRefusesTheArchive) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  const SmallDisk disk(top + "/OUT");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a 2 MiB tmpfs needs root and leave to mount";
  const std::string a = Noise(1300000, 1);
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {{"A.TXT", a, Kind::kStored}});
  // Each byte takes a page of the disk: the archive declares little more than what is free.
  std::vector<tools::ZipMember> bytes;
  for (int k = 0; k < 400; ++k)
    bytes.push_back({platform::Concat("B", std::to_string(k), ".TXT"), "b"});
  WriteZip(top + "/INBOUND/MAIL2.ZIP", bytes);
  const std::string in = top + "\\INBOUND", out = top + "\\OUT";

  std::string output = RunPkunzip(in + "\\*", out, top + "/INBOUND/ZIP$.TMP",
                                  {{"ROVIK_MIN_FREE_MB=0"}, {}, nullptr});

  EXPECT_TRUE(Has(output, "PKUNZIP: unpacked: " + in + "\\MAIL1.ZIP")) << output;
  EXPECT_NE(output.find(".TXT: cannot write: disk full\r\n"), std::string::npos);
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + in + "\\MAIL2.ZIP"));
  EXPECT_EQ(ReadFile(top + "/OUT/A.TXT"), a);
  const std::vector<std::string> made = Names(top + "/OUT");
  EXPECT_LT(made.size(), 401u);
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    if (name == "A.TXT") continue;
    EXPECT_TRUE(Has(output, "  Exploding: " + out + "\\" + name));
    EXPECT_EQ(ReadFile(top + "/OUT/" + name), "b");
  }

  // With the margin the disk lacks, nothing more is unpacked.
  fs::remove(top + "/INBOUND/MAIL1.ZIP");
  output = RunPkunzip(in + "\\*", out, top + "/INBOUND/ZIP$.TMP");

  EXPECT_NE(output.find("PKUNZIP: no room: " + in + "\\MAIL2.ZIP: unpacks to 400 bytes with "),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("which would leave less than 16777216 bytes (ROVIK_MIN_FREE_MB)"),
            std::string::npos);
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + in + "\\MAIL2.ZIP"));
  EXPECT_EQ(Names(top + "/OUT"), made);
}

// A member being written lies where no listing of the folder's files sees it; what an
// archiver killed mid-run left there, or beside the members, is removed at the start.
TEST(PkunzipTest, ScratchFilesOfAnEarlierRunAreRemoved) {
  const support::TestFolder folder;
  const std::string top = WithInbound(folder);
  fs::create_directory(top + "/INBOUND/.pkunzip$");
  WriteFile(top + "/INBOUND/.pkunzip$/MEMBER", "cut da");
  WriteFile(top + "/INBOUND/PKUNZIP$.a1B2c3", "cut data of an older archiver");
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {{"BAG.TXT", "text\r\n"}});

  const std::string output = Unzip(top);

  EXPECT_EQ(output.find("PKUNZIP$"), std::string::npos) << output;
  EXPECT_TRUE(Has(output, "PKUNZIP: unpacked: " + top + "\\INBOUND\\MAIL1.ZIP"));
  EXPECT_EQ(Names(top + "/INBOUND"),
            (std::vector<std::string>{"BAG.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
}

}  // namespace
