// The archiver, run as the distributor runs it: on a folder of archives, its output
// captured in a file of that folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/test_files.h"
#include "tools/zip_maker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::ReadFile;
using platform::WriteFile;
using tools::WriteZip;
using Kind = tools::ZipMember::Kind;

// The folder with an empty INBOUND in it.
std::string WithInbound(const platform::TestFolder& folder) {
  fs::create_directory(folder / "INBOUND");
  return folder.path();
}

// Runs "PKUNZIP -O <pattern> <folder>" with its output captured in a file, and gives the
// output without its last line.
std::string RunPkunzip(const std::string& pattern, const std::string& folder,
                       const std::string& capture) {
  const std::string program = std::string(std::getenv("ROVIK_BIN")) + "/pkunzip";
  std::vector<std::string> args = {program, "-O", pattern, folder};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // Every run ends with its finished line, which tells a reader the output is whole.
  std::string output = ReadFile(capture);
  const std::string finished = "PKUNZIP: finished: " + pattern + "\r\n";
  EXPECT_TRUE(output.ends_with(finished)) << output;
  if (output.ends_with(finished)) output.resize(output.size() - finished.size());
  return output;
}

// The distributor's run: "PKUNZIP -O top\INBOUND\* top\INBOUND >top\INBOUND\ZIP$.TMP".
std::string Unzip(const std::string& top) {
  const std::string inbound = top + "\\INBOUND";
  return RunPkunzip(inbound + "\\*", inbound, top + "/INBOUND/ZIP$.TMP");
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
  const platform::TestFolder folder;
  const std::string top = WithInbound(folder);
  std::string big;
  for (int k = 0; k < 5000; ++k) big += "Line " + std::to_string(k) + " of the bag\r\n";
  WriteZip(top + "/INBOUND/MAIL1.ZIP",
           {{"BAG1.TXT", "stored text\r\n", Kind::kStored}, {"BAG2.TXT", big, Kind::kDeflated}});

  const std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  EXPECT_EQ(output, "PKUNZIP: archive: " + inbound + "\\MAIL1.ZIP\r\n" + "  Exploding: " + inbound +
                        "\\BAG1.TXT\r\n" + "  Exploding: " + inbound + "\\BAG2.TXT\r\n" +
                        "PKUNZIP: unpacked: " + inbound + "\\MAIL1.ZIP\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG1.TXT"), "stored text\r\n");
  EXPECT_EQ(ReadFile(top + "/INBOUND/BAG2.TXT"), big);
  EXPECT_EQ(Names(top + "/INBOUND"),
            (std::vector<std::string>{"BAG1.TXT", "BAG2.TXT", "MAIL1.ZIP", "ZIP$.TMP"}));
}

TEST(PkunzipTest, ArchivesAreReadInNameOrderAndNoMemberReplacesAnotherOfTheRun) {
  const platform::TestFolder folder;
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

TEST(PkunzipTest, FileOfAnEarlierRunIsOverwritten) {
  const platform::TestFolder folder;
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
    const platform::TestFolder folder;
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
    const platform::TestFolder folder;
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
  const platform::TestFolder folder;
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

TEST(PkunzipTest, MemberWithBadCrcIsNotExtracted) {
  const platform::TestFolder folder;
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
  const platform::TestFolder folder;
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
  const platform::TestFolder folder;
  const std::string top = WithInbound(folder);
  WriteFile(top + "/INBOUND/NOTES.TXT", "just some text\r\n");

  const std::string output = Unzip(top);

  const std::string inbound = top + "\\INBOUND";
  EXPECT_TRUE(Has(output, "PKUNZIP: incomplete: " + inbound + "\\NOTES.TXT")) << output;
  EXPECT_TRUE(output.ends_with("PKUNZIP: can't find: " + inbound + "\\*\r\n")) << output;
}

TEST(PkunzipTest, OwnOutputFileIsNoArchive) {
  const platform::TestFolder folder;
  const std::string top = WithInbound(folder);
  EXPECT_EQ(Unzip(top), "PKUNZIP: can't find: " + top + "\\INBOUND\\*\r\n");
}

TEST(PkunzipTest, EmptyArchiveIsFoundAndUnpacked) {
  const platform::TestFolder folder;
  const std::string top = WithInbound(folder);
  WriteZip(top + "/INBOUND/MAIL1.ZIP", {});
  EXPECT_TRUE(Has(Unzip(top), "PKUNZIP: unpacked: " + top + "\\INBOUND\\MAIL1.ZIP"));
}

}  // namespace
