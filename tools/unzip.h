// Unpacking ZIP archives into one folder, for the archiver and its fuzz target: every member
// name is hostile, and an archive that would cost too much is refused as a whole.
#ifndef TOOLS_UNZIP_H_
#define TOOLS_UNZIP_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/zip_scan.h"

struct archive;
struct archive_entry;

namespace tools {

// What one archive may cost. An archive past any of them is refused and nothing of it is
// left in the folder; so is one with a member whose decoder would take too much memory.
struct UnzipLimits {
  std::uint64_t max_unpacked = 256ull << 20;  // bytes all its members unpack to
  std::uint64_t max_members = 5000;           // entries, folders included
  // Unpacked bytes per byte of archive: deflated text stays far below.
  std::uint64_t max_ratio = 100;
  std::uint64_t min_free = 16ull << 20;  // bytes the folder's file system keeps free
};

// The defaults, each raised or lowered by its environment variable: ROVIK_MAX_UNPACKED_MB,
// ROVIK_MAX_MEMBERS, ROVIK_MAX_RATIO, ROVIK_MIN_FREE_MB (whole numbers; others are ignored).
UnzipLimits LimitsFromEnvironment();

using FileId = std::pair<dev_t, ino_t>;

// Whether the archive read from archive_fd (a regular file) is a QWK packet: it lists a
// member whose base name is kPacketMember, in any case, in any of its folders; or it is cut
// short (it lacks a whole archive's end record) and lists kPacketMember or
// kPacketDataMember among the members before the cut. Nothing of it is unpacked.
bool IsQwkPacket(int archive_fd);

// One line of output: the prefix, the text with every control character written as "?" (a
// member's name comes from the network and may hold line ends or a Ctrl-Z, which would end
// the line or the file early for the distributor reading it), and CR LF.
std::string OutputLine(std::string_view prefix, std::string_view text);

// One run over archives into one folder. Members are written in a scratch folder of the
// target (a folder, so no listing of files counts them), and each gets its name only when
// its data arrived whole; a name is never taken from a file of this run, nor (without
// overwrite) from any file.
class Unzipper {
 public:
  // folder_fd: the target folder, open; folder_text names it in the lines. Every line of
  // output, ending in CR LF, goes to say.
  Unzipper(int folder_fd, std::string folder_text, bool overwrite, UnzipLimits limits,
           std::function<void(const std::string&)> say);
  ~Unzipper();
  Unzipper(const Unzipper&) = delete;
  Unzipper& operator=(const Unzipper&) = delete;

  // False when the scratch folder could not be made; nothing can be unpacked then.
  bool Ready() const { return scratch_fd_ >= 0; }
  // The folder held nothing when the run began: whatever a run cut short leaves there is of
  // its own making, and the folder alone tells it, without the lines.
  bool FolderWasEmpty() const { return present_.empty(); }
  // A file no member may replace (an archive of the run, the file the output goes to).
  void Keep(FileId id) { kept_.insert(id); }
  // From now on every member goes into the one file of this name made in the folder (it
  // must not be there), one after the other, each named on a line with its place in the
  // file instead of getting a file of its own. False when the file cannot be made.
  bool SpoolInto(const std::string& name);

  // Unpacks the archive read from archive_fd (a regular file, read from its start). Writes
  // the archive's lines: its name, a line per file or fault, then "unpacked" or "incomplete".
  // True when every member came out whole; found tells whether it was read as an archive.
  bool Unpack(int archive_fd, const std::string& archive_text, bool& found);

 private:
  struct Survey;
  struct Progress;
  void SurveyArchive(const ArchiveSource& source, Survey& survey);
  std::string Refusal(const Survey& survey, std::uint64_t archive_size) const;
  // Why the disk has no room for what the archive unpacks to; empty when it has.
  std::string NoRoom(const Survey& survey) const;
  std::string UnpackMember(archive* in, archive_entry* entry, int header, Progress& progress);
  bool ExtractMember(archive* in, archive_entry* entry, const std::string& base, Progress& progress,
                     std::string& why);
  bool SpoolMember(archive* in, archive_entry* entry, const std::string& base, Progress& progress,
                   std::string& why);
  // The name a member of that base name gets: the first of the name and its numbered forms
  // that no file of the folder had at the start and no member of this run got.
  std::string FreeName(const std::string& base);
  bool CopyData(archive* in, archive_entry* entry, int fd, Progress& progress, std::string& why);
  // Gives the scratch file its name; name is set to the DOS name it got, host to the
  // folder's name for it.
  bool Install(std::string& name, std::string& host, std::string& why);
  void NameAhead(const std::string& host);
  void Line(std::string_view prefix, std::string_view text, Progress* progress = nullptr);

  int folder_fd_;
  std::string folder_text_;
  bool overwrite_;
  UnzipLimits limits_;
  std::function<void(const std::string&)> say_;
  int scratch_fd_ = -1;
  // False until the scratch file is known to be gone: a member named moved it away.
  bool scratch_gone_ = false;
  // The file the members go into, and where its data ends; -1 when each gets a file.
  int spool_fd_ = -1;
  std::uint64_t spool_end_ = 0;
  std::set<FileId> kept_;
  // The folder's names as found at the start, upper-case form to host name (first in name
  // order), and the names given in this run; the next number to try after a taken name.
  std::unordered_map<std::string, std::string> present_;
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, int> next_number_;
  std::string small_archive_;  // the bytes of an archive read whole, reused
};

}  // namespace tools

#endif  // TOOLS_UNZIP_H_
