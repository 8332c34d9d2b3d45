// PKUNZIP, the archiver the distributor runs: "PKUNZIP [-O] <archives> [<folder>]".
// It reads ZIP archives (members stored, deflated, or packed with bzip2 or LZMA) and
// extracts every member into one folder. The mail bags come from the network, so nothing
// a member says about its name or kind may place a file outside that folder: names are
// flattened to DOS base names, links and devices are refused, and each member is written
// here under a scratch name and renamed only when its data arrived whole.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/program_flags.h"
#include "shared/archiver_lines.h"
#include "shared/dos_names.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

// One run over the archives of the command line.
struct Unpacking {
  std::string folder_text;  // the target folder as the command line names it (DOS path)
  std::string folder;       // ... and on the host
  bool overwrite = false;   // -O: existing files of the folder may be replaced
  // Files no member may replace: the archives of the run, the files extracted in it, and
  // the file standard output goes to.
  std::set<FileId> kept;
  bool found_archive = false;
  bool all_complete = true;
};

// One line of output. A member's name comes from the network and may hold line ends or a
// Ctrl-Z, which would end the line or the file early for the distributor reading it: every
// control character is written as "?".
void Say(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 32 || byte == 127 ? '?' : c;
  }
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

bool IdOf(const std::string& host_path, FileId& id, bool* regular = nullptr) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  if (regular != nullptr) *regular = S_ISREG(st.st_mode);
  return true;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool DosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string DosPart(std::string_view text, size_t width) {
  std::string part;
  for (char c : text) {
    if (part.size() == width) break;
    const char upper = UpperAscii(c);
    part += DosNameChar(static_cast<unsigned char>(upper)) ? upper : '_';
  }
  return part;
}

// The base name of a member as a DOS name: at most eight characters, a "." and three, in
// upper case; characters DOS does not take become "_"; a device name gets a "_" in front.
std::string DosSafeName(std::string_view base) {
  const size_t dot = base.rfind('.');
  std::string stem = DosPart(base.substr(0, dot), 8);
  const std::string ext = dot == std::string_view::npos ? "" : DosPart(base.substr(dot + 1), 3);
  if (stem.empty()) stem.assign(1, '_');  // = "_" draws a false -Wrestrict of GCC 12 at -O3
  std::string name = ext.empty() ? stem : stem + "." + ext;
  if (platform::DeviceOf(name) != platform::Device::kNone) name = DosSafeName("_" + name);
  return name;
}

// Why a member's name may not be used; empty when it may. The base name is set when it may.
std::string CheckMemberName(std::string_view path, std::string& base) {
  if (path.empty()) return "no name";
  if (path[0] == '/' || path[0] == '\\') return "absolute path";
  if (path.find(':') != std::string_view::npos) return "drive or device in the name";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return "name climbs out of the folder";
    if (!part.empty() && part != ".") base = std::string(part);
    start = end + 1;
  }
  if (base.empty()) return "no name";
  return "";
}

// The name a member is written under: its DOS name, unless a file of the run or (without
// -O) any file already holds it, or something other than a file does.
std::string TargetName(Unpacking& run, const std::string& name) {
  for (int k = 0;; ++k) {
    const std::string candidate = k == 0 ? name : tools::NumberedName(name, k);
    const std::string host = platform::HostPath(run.folder_text + "\\" + candidate);
    FileId id;
    bool regular = false;
    if (!IdOf(host, id, &regular)) return candidate;
    if (regular && run.overwrite && run.kept.count(id) == 0) return candidate;
  }
}

// Copies the member's data into fd; false, with the reason, when it did not arrive whole.
// A warning counts as damage: the reader reports a bad CRC only as a warning, after the
// data was handed over.
bool CopyData(archive* in, archive_entry* entry, int fd, std::string& why) {
  la_int64_t written = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK || offset != written) {
      const char* text = r != ARCHIVE_OK ? archive_error_string(in) : nullptr;
      why = text != nullptr ? text : "damaged data";
      return false;
    }
    const char* bytes = static_cast<const char*>(block);
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd, bytes + done, size - done);
      if (n <= 0) {
        why = "cannot write";
        return false;
      }
      done += static_cast<size_t>(n);
    }
    written += static_cast<la_int64_t>(size);
  }
  if (archive_entry_size_is_set(entry) && written != archive_entry_size(entry)) {
    why = "data shorter or longer than its size";
    return false;
  }
  return true;
}

// Extracts one regular member; false when it was not extracted whole.
bool ExtractMember(Unpacking& run, archive* in, archive_entry* entry, const std::string& base,
                   std::string& why) {
  std::string scratch = run.folder + "/PKUNZIP$.XXXXXX";
  const int fd = mkstemp(scratch.data());
  if (fd < 0) {
    why = "cannot create a file in " + run.folder_text;
    return false;
  }
  const bool whole = CopyData(in, entry, fd, why);
  if (close(fd) != 0 && whole) why = "cannot write";
  const std::string name = TargetName(run, DosSafeName(base));
  const std::string host = platform::HostPath(run.folder_text + "\\" + name);
  if (!whole || !why.empty() || rename(scratch.c_str(), host.c_str()) != 0) {
    if (why.empty()) why = "cannot write";
    unlink(scratch.c_str());
    return false;
  }
  FileId id;
  platform::NoteNameAdded(host);
  if (IdOf(host, id)) run.kept.insert(id);
  Say(tools::kExplodingLine, run.folder_text + "\\" + name);
  return true;
}

// Why one member is not extracted; empty when it was extracted whole. Each refusal and
// each damage is named on a line of its own.
std::string UnpackMember(Unpacking& run, archive* in, archive_entry* entry, int header) {
  const char* raw = archive_entry_pathname(entry);
  const std::string member = raw != nullptr ? raw : "";
  const mode_t type = archive_entry_filetype(entry);
  std::string why;
  std::string base;
  if (header == ARCHIVE_WARN) {
    const char* text = archive_error_string(in);
    why = text != nullptr ? text : "damaged header";
    Say(tools::kDamagedLine, member + ": " + why);
  } else if (type == AE_IFDIR) {
    // a folder's members are flattened into the target folder; the folder itself is nothing
  } else if (archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK) {
    why = "a link";
    Say(tools::kRefusedLine, member + ": " + why);
  } else if (type != AE_IFREG) {
    why = "not a plain file";
    Say(tools::kRefusedLine, member + ": " + why);
  } else if (why = CheckMemberName(member, base); !why.empty()) {
    Say(tools::kRefusedLine, member + ": " + why);
  } else if (!ExtractMember(run, in, entry, base, why)) {
    Say(tools::kDamagedLine, member + ": " + why);
  }
  return why;
}

// Unpacks one archive, then says whether every member came out whole.
void UnpackArchive(Unpacking& run, const std::string& dos_path) {
  Say(tools::kArchiveLine, dos_path);
  archive* in = archive_read_new();
  archive_read_support_format_zip(in);
  bool complete = true;
  int r = archive_read_open_filename(in, platform::HostPath(dos_path).c_str(), 1 << 16);
  if (r == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      run.found_archive = true;
      if (!UnpackMember(run, in, entry, r).empty()) complete = false;
    }
    if (r == ARCHIVE_EOF) run.found_archive = true;  // also an archive with no members
  }
  if (r != ARCHIVE_EOF) {
    const char* text = archive_error_string(in);
    Say(tools::kDamagedLine, dos_path + ": " + (text != nullptr ? text : "not an archive"));
    complete = false;
  }
  archive_read_free(in);
  Say(complete ? tools::kUnpackedLine : tools::kIncompleteLine, dos_path);
  if (!complete) run.all_complete = false;
}

// The archives the pattern names, in name order: it is expanded here, as DOS programs do.
// The file standard output goes to is never one of them.
std::vector<std::string> ExpandPattern(Unpacking& run, const std::string& pattern) {
  const std::string folder_text = platform::DosFolderOf(pattern);
  const std::string wildcard = platform::DosBaseNameOf(pattern);
  struct stat out;
  const bool out_is_file = fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode);
  std::vector<std::string> archives;
  for (const std::string& name : platform::FilesIn(folder_text.empty() ? "." : folder_text)) {
    // A host name holding a backslash is no DOS name: the path made of it would name another file.
    if (name.find('\\') != std::string::npos || !platform::MatchesWildcard(wildcard, name))
      continue;
    const std::string dos_path = folder_text.empty() ? name : folder_text + "\\" + name;
    FileId id;
    if (!IdOf(platform::HostPath(dos_path), id)) continue;
    if (out_is_file && id == FileId{out.st_dev, out.st_ino}) continue;
    run.kept.insert(id);
    archives.push_back(dos_path);
  }
  if (out_is_file) run.kept.insert({out.st_dev, out.st_ino});
  return archives;
}

constexpr char kHelp[] =
    "Usage: pkunzip [-O] <archives> [<folder>]\n"
    "Extracts every member of the ZIP archives (a DOS wildcard pattern) into the folder\n"
    "(the current one when none is named); -O replaces files that are there. The\n"
    "distributor runs it; it is installed beside the programs' helpers, not on PATH.\n"
    "See rovik-pkunzip(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 &&
      (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version")) {
    return platform::AnswerFlags(argc, argv, "pkunzip", kHelp);
  }
  // Member names marked as UTF-8 then arrive without a conversion warning; every byte
  // outside the DOS name characters becomes "_" anyway.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Unpacking run;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-O" || arg == "-o") {
      run.overwrite = true;
    } else if (!arg.empty() && arg[0] == '-') {
      continue;  // other switches change nothing here
    } else {
      words.emplace_back(arg);
    }
  }
  if (words.empty()) {
    std::fputs("Usage: PKUNZIP [-O] <archives> [<folder>]\r\n", stdout);
    return 2;
  }
  run.folder_text = words.size() > 1 ? words[1] : ".";
  run.folder = platform::HostPath(run.folder_text);
  if (!platform::FolderExists(run.folder_text)) platform::MakeDirectory(run.folder_text);

  for (const std::string& archive_path : ExpandPattern(run, words[0])) {
    UnpackArchive(run, archive_path);
  }
  if (!run.found_archive) Say(tools::kCantFindLine, words[0]);
  Say(tools::kFinishedLine, words[0]);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 3;
  return run.found_archive && run.all_complete ? 0 : 1;
}
