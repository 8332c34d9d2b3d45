// The outgoing mail bag: one deflated member, read back whole; a name that is taken stays.
#include "packer/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/support/test_files.h"

namespace packer {
namespace {

using support::ErrorsOf;
using support::TestFolder;

// Writes archives into a temporary folder and checks the results from outside: one is read back
// with libarchive's own reader, the other must fail and leave the existing file alone. ErrorsOf
// gathers the run-time errors raised by the call it is given, so an empty list means success.
TEST(ZipWriterTest, OneMemberOfHeadAndBodyReadsBackWhole) {
  const TestFolder folder;
  const std::string body(200000, 'x');  // more than one read of the body file
  folder.Write("BODY.TXT", body);
  EXPECT_TRUE(ErrorsOf([&] {
                WriteZipOfOneMember(folder / "BAG.ZIP", "BAG.TXT", 823233600, "head\r\n",
                                    folder / "BODY.TXT");
              }).empty());

  archive* in = archive_read_new();
  archive_read_support_format_zip(in);
  ASSERT_EQ(archive_read_open_filename(in, (folder / "BAG.ZIP").c_str(), 1 << 16), ARCHIVE_OK);
  archive_entry* entry;
  ASSERT_EQ(archive_read_next_header(in, &entry), ARCHIVE_OK);
  EXPECT_STREQ(archive_entry_pathname(entry), "BAG.TXT");
  EXPECT_EQ(archive_entry_mtime(entry), 823233600);
  std::string text;
  char buffer[4096];
  // The loop ends at 0 for the end of the data and below 0 for an error; a failed read then shows
  // as a text that is too short.
  for (la_ssize_t n; (n = archive_read_data(in, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(text, "head\r\n" + body);
  EXPECT_EQ(archive_read_next_header(in, &entry), ARCHIVE_EOF);
  archive_read_free(in);
}

TEST(ZipWriterTest, TakenNameIsFileAlreadyExistsAndStaysAsItWas) {
  const TestFolder folder;
  folder.Write("BODY.TXT", "text");
  folder.Write("BAG.ZIP", "an older bag");
  // The body exists, so the taken archive name is the only thing that can fail.
  EXPECT_EQ(ErrorsOf([&] {
              WriteZipOfOneMember(folder / "BAG.ZIP", "BAG.TXT", 0, "", folder / "BODY.TXT");
            }),
            std::vector<int>{platform::kFileAlreadyExists});
  // Shows that the clean-up after a failure does not remove a file the call did not create.
  EXPECT_EQ(folder.Read("BAG.ZIP"), "an older bag");
}

}  // namespace
}  // namespace packer
