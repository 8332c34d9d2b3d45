// The intent log's lines, written and read back.
#include "msgbase/intent_log.h"

#include <sys/random.h>
#include <unistd.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

constexpr std::string_view kCommitText = "COMMIT";
constexpr std::string_view kRunMark = " |";
constexpr size_t kRunDigits = 16;
constexpr size_t kCheckDigits = 8;
// The run mark, the run, a blank and the check.
constexpr size_t kTrailer = 2 + kRunDigits + 1 + kCheckDigits;
// No line a program writes is near this long; a longer one is no line of a log.
constexpr size_t kLongestLine = 1 << 16;

std::string Hex(std::uint64_t value, size_t digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*" PRIx64, static_cast<int>(digits), value);
  return text;
}

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// An identifier no earlier run of this base is likely to have had.
std::string NewRun() {
  std::uint64_t value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    value = static_cast<std::uint64_t>(now.tv_sec) * 1000000007u +
            static_cast<std::uint64_t>(now.tv_nsec) + (static_cast<std::uint64_t>(getpid()) << 40);
  }
  return Hex(value, kRunDigits);
}

std::string Line(std::string_view text, const std::string& run) {
  std::string line(text);
  line += kRunMark;
  line += run;
  const std::string check = Hex(Crc(line), kCheckDigits);
  return line + " " + check;
}

bool IsHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A header the disk holds only in part, as a power failure just after the log was made
// leaves it: zeros where the bytes never came, the rest as a header of the title has them.
bool TornHeader(std::string_view line, std::string_view title) {
  if (line.find('\0') == std::string_view::npos || line.size() > title.size() + kTrailer) {
    return false;
  }
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    const bool fits =
        k < title.size() ? c == title[k]
                         : std::string_view(" |0123456789abcdef").find(c) != std::string_view::npos;
    if (c != '\0' && !fits) return false;
  }
  return true;
}

// The text and run of a line whose check holds; false for any other line.
bool Parse(std::string_view line, std::string_view* text, std::string_view* run) {
  if (line.size() < kTrailer) return false;
  const size_t mark = line.size() - kTrailer;
  const std::string_view check = line.substr(line.size() - kCheckDigits);
  if (line.substr(mark, kRunMark.size()) != kRunMark ||
      line[line.size() - kCheckDigits - 1] != ' ' || !IsHex(check)) {
    return false;
  }
  const std::string_view checked = line.substr(0, line.size() - kCheckDigits - 1);
  if (Hex(Crc(checked), kCheckDigits) != check) return false;
  *text = line.substr(0, mark);
  *run = line.substr(mark + kRunMark.size(), kRunDigits);
  return IsHex(*run);
}

// Takes a log's lines one at a time, as they come from the blocks read.
class Reader {
 public:
  Reader(std::string_view title, std::string_view old_title, IntentLogText* out)
      : title_(title), old_title_(old_title), out_(*out) {}

  // A line and whether its line end came.
  void Line(std::string_view line, bool ended) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines_;
    if (out_.kind == IntentLogText::Kind::kUntrusted) return;
    if (lines_ == 1 && !ended && !line.empty()) {
      // A header cut short: the run was ended before it could note anything.
      std::string_view text;
      std::string_view run;
      if (!Parse(line, &text, &run)) return;
    }
    if (lines_ == 1 && TornHeader(line, title_)) {
      torn_ = true;  // nothing can have been noted: unless a line follows, nothing to do
      return;
    }
    if (torn_) return Distrust("its first line is no header");
    if (lines_ == 1) return Header(line);
    if (out_.kind == IntentLogText::Kind::kOldFormat) {
      out_.notes.emplace_back(line);
      return;
    }
    if (broken_) return Distrust("line " + std::to_string(lines_ - 1) + " is damaged");
    std::string_view text;
    std::string_view run;
    if (!Parse(line, &text, &run)) {
      broken_ = true;  // a last line cut short is dropped; any other is damage
      return;
    }
    if (run != out_.run) return Distrust("line " + std::to_string(lines_) + " is of another run");
    if (out_.committed) return Distrust("a line follows the commit line");
    if (text == kCommitText) {
      out_.committed = true;
    } else {
      out_.notes.emplace_back(text);
    }
  }

 private:
  void Header(std::string_view line) {
    if (line == old_title_) {
      out_.kind = IntentLogText::Kind::kOldFormat;
      return;
    }
    std::string_view text;
    std::string_view run;
    if (!Parse(line, &text, &run) || text != title_) return Distrust("its first line is no header");
    out_.run = std::string(run);
  }

  void Distrust(std::string why) {
    out_.kind = IntentLogText::Kind::kUntrusted;
    out_.why = std::move(why);
    out_.notes.clear();
    out_.committed = false;
  }

  std::string_view title_;
  std::string_view old_title_;
  IntentLogText& out_;
  int lines_ = 0;
  bool broken_ = false;
  bool torn_ = false;
};

}  // namespace

void IntentLog::Create(std::string_view dos_path, std::string_view title) {
  Close();
  if (platform::NameExists(dos_path)) {
    platform::RaiseError(platform::kFileAlreadyExists);
    return;
  }
  run_ = NewRun();
  file_.Open(dos_path);
  file_.AppendLine(Line(title, run_), true);
  const std::string folder = platform::DosFolderOf(std::string(dos_path));
  platform::SyncFolder(folder.empty() ? "." : folder);
}

void IntentLog::Note(std::string_view text, bool synced) {
  file_.AppendLine(Line(text, run_), synced);
}

void IntentLog::Notes(const std::vector<std::string>& texts, bool synced) {
  std::vector<std::string> lines;
  lines.reserve(texts.size());
  for (const std::string& text : texts) lines.push_back(Line(text, run_));
  file_.AppendLines(lines, synced);
}

void IntentLog::Sync() { file_.Sync(); }

void IntentLog::Commit() { file_.AppendLine(Line(kCommitText, run_), true); }

void IntentLog::Close() { file_.Close(); }

IntentLogText ReadIntentLog(std::string_view dos_path, std::string_view title,
                            std::string_view old_title) {
  IntentLogText out;
  Reader reader(title, old_title, &out);
  std::string pending;
  bool too_long = false;
  platform::ReadBlocks(dos_path, [&](std::string_view block) {
    // The first Ctrl-Z ends a text file; a log never holds one, so none is looked for.
    size_t pos = 0;
    while (pos < block.size()) {
      const size_t end = block.find('\n', pos);
      if (end == std::string_view::npos) {
        pending.append(block.substr(pos));
        break;
      }
      pending.append(block.substr(pos, end - pos));
      reader.Line(pending, true);
      pending.clear();
      pos = end + 1;
    }
    if (pending.size() > kLongestLine) {
      too_long = true;
      pending.clear();
    }
  });
  if (!pending.empty()) reader.Line(pending, false);
  // An empty log is one whose run was ended before its header was written: nothing to do.
  if (too_long) {
    out.kind = IntentLogText::Kind::kUntrusted;
    out.why = "it holds a line too long for a log";
    out.notes.clear();
    out.committed = false;
  }
  return out;
}

std::string KeepAside(std::string_view dos_path) {
  const std::string path(dos_path);
  const std::string folder = platform::DosFolderOf(path);
  const std::string name = platform::DosBaseNameOf(path);
  const size_t dot = name.rfind('.');
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "_%Y%m%d_%H%M%S", std::localtime(&now));
  const std::string stem = name.substr(0, dot) + date;
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  std::string kept = stem + ext;
  for (int k = 1; platform::FileExists(folder + "\\" + kept); ++k) {
    kept = stem + "_" + std::to_string(k) + ext;
  }
  platform::RenameFile(path, folder + "\\" + kept);
  platform::SyncFolder(folder);
  return kept;
}

std::string KeptAsideLog(std::string_view root, std::string_view file_name) {
  const std::string name = platform::Upper(file_name);
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot) + "_";
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (const std::string& entry : platform::FilesIn(root)) {
    const std::string upper = platform::Upper(entry);
    if (upper.size() > stem.size() + ext.size() && upper.starts_with(stem) &&
        upper.ends_with(ext)) {
      return entry;
    }
  }
  return "";
}

}  // namespace msgbase
