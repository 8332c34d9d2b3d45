// The personal index: its lines, and its update from the area folders.
#include "msgbase/personal_index.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include "msgbase/base_names.h"
#include "msgbase/line_hash.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_map.h"
#include "platform/disk.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

template <typename Number>
bool NumberOf(std::string_view text, Number& number) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && at == end;
}

// The words of a line split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t blank = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

// Longer than any line the index writes (an AREA line with a folder name of 8 characters).
constexpr std::size_t kLongestIndexLine = 256;

bool IsHexHash(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Splits the first `most` lines off bytes as a text channel reads them (CR, CR LF or LF
// ends a line, Ctrl-Z ends the text); false when the bytes end before the last of them ends
// and there is more in the file.
bool FirstLines(std::string_view bytes, bool whole, std::size_t most,
                std::vector<std::string>& lines) {
  std::size_t at = 0;
  while (lines.size() < most) {
    if (at == bytes.size()) return whole;  // else the rest is still to be read
    if (bytes[at] == '\x1a') return true;
    const std::size_t end = std::min(bytes.find_first_of("\r\n\x1a", at), bytes.size());
    if (end == bytes.size() && !whole) return false;
    lines.emplace_back(bytes.substr(at, end - at));
    if (end == bytes.size() || bytes[end] == '\x1a') return true;
    at = end + 1;
    if (bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return true;
}

// Lines 1 to 5 of message n; fewer when the file is shorter; none when it is not there. One
// read takes them, but for a header of lines too long for it.
std::vector<std::string> HeaderLines(std::string_view root, const std::string& folder,
                                     std::uint32_t n) {
  std::vector<std::string> lines;
  const std::string path = MessagePath(root, folder, static_cast<float>(n));
  if (!platform::FileExists(path)) return lines;
  bool whole = false;
  if (FirstLines(platform::ReadFileStart(path, 1, whole), whole, 5, lines)) return lines;
  lines.clear();
  platform::TextChannel file;
  file.OpenInput(path);
  while (lines.size() < 5 && !file.AtEnd()) lines.push_back(file.ReadLine());
  file.Close();
  return lines;
}

std::string CheckOf(const std::vector<std::string>& header) {
  LineHash hash;
  for (const std::string& line : header) hash.Add(line);
  return hash.Hex();
}

// Reads messages from..to of the area, adding the user's to its numbers.
void ReadMessages(std::string_view root, const PersonalScope& scope, std::uint32_t from,
                  std::uint32_t to, PersonalArea& area) {
  for (std::uint32_t n = from; n <= to; ++n) {
    const std::vector<std::string> header = HeaderLines(root, scope.folder, n);
    if (header.size() < 4) continue;
    if (scope.is_personal(ToNameOf(header[3]))) area.numbers.push_back(n);
  }
}

// The folder's entry (const or not, as the index is), or none.
template <typename Index>
auto Indexed(Index& index, const std::string& folder) -> decltype(&index.front()) {
  for (auto& area : index) {
    if (platform::Upper(area.folder) == platform::Upper(folder)) return &area;
  }
  return nullptr;
}

// A folder's stamp is taken from a clock that moves a tick of some milliseconds at a time:
// a change within the tick of the last one gets the same stamp. A stamp that recent when
// the index is written is kept as none, so the next look checks the folder's count.
constexpr std::int64_t kRecentStamp = 100'000'000;  // nanoseconds
constexpr std::int64_t kNoStamp = -2;               // matches no folder's

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string PersonalIndexPath(std::string_view root) { return RootPath(root, kPersonalIndexFile); }

namespace {

// Takes the index a line at a time, so that it is read in one pass with no copy of its text.
class IndexParser {
 public:
  void Add(std::string_view line) {
    std::uint32_t number = 0;
    if (line.starts_with("MSG ")) {
      if (in_area_ && NumberOf(line.substr(4), number) && number >= 1 &&
          number <= areas_.back().count &&
          (areas_.back().numbers.empty() || number > areas_.back().numbers.back())) {
        areas_.back().numbers.push_back(number);
        return;
      }
      in_area_ = false;
      return;
    }
    const std::vector<std::string_view> words = Words(line);
    PersonalArea area;
    in_area_ = words.size() == 6 && words[0] == "AREA" && IsPlainFolderName(words[1]) &&
               NumberOf(words[2], area.stamp) && NumberOf(words[3], area.count) &&
               IsHexHash(words[4]) && IsHexHash(words[5]);
    if (!in_area_) return;  // MSG lines count only after a good AREA line
    area.folder = words[1];
    area.check = words[4];
    area.names = words[5];
    areas_.push_back(std::move(area));
  }
  std::vector<PersonalArea> Take() { return std::move(areas_); }

 private:
  std::vector<PersonalArea> areas_;
  bool in_area_ = false;
};

}  // namespace

std::vector<PersonalArea> ParsePersonalIndex(const std::vector<std::string>& lines) {
  IndexParser parser;
  for (const std::string& line : lines) parser.Add(line);
  return parser.Take();
}

std::vector<PersonalArea> ReadPersonalIndex(std::string_view root) {
  const std::string path = PersonalIndexPath(root);
  IndexParser parser;
  if (!platform::FileExists(path)) return parser.Take();
  platform::TextChannel file;
  file.OpenInput(path);
  std::string line;
  bool cut = false;
  bool rest = false;  // the line is the rest of one cut: no line of the index is that long
  while (!file.AtEnd()) {
    file.ReadLine(kLongestIndexLine, cut, line);
    parser.Add(cut || rest ? std::string_view() : std::string_view(line));
    rest = cut;
  }
  file.Close();
  return parser.Take();
}

std::vector<std::string> PersonalIndexLines(const std::vector<PersonalArea>& areas) {
  std::vector<std::string> lines;
  for (const PersonalArea& area : areas) {
    lines.push_back("AREA " + area.folder + " " + std::to_string(area.stamp) + " " +
                    std::to_string(area.count) + " " + area.check + " " + area.names);
    for (const std::uint32_t number : area.numbers) {
      lines.push_back(platform::Concat("MSG ", std::to_string(number)));
    }
  }
  return lines;
}

std::string PersonalNames(std::string_view user_name, std::string_view board_user_name) {
  LineHash hash;
  hash.Add(user_name);
  hash.Add(platform::Upper(board_user_name));
  return hash.Hex();
}

bool IsUsersName(std::string_view user_name, std::string_view board_user_name,
                 std::string_view name) {
  if (name == user_name) return true;
  return !board_user_name.empty() && platform::Upper(name) == platform::Upper(board_user_name);
}

std::vector<PersonalScope> PersonalScopes(std::string_view root, const std::string& user_name,
                                          const std::vector<std::string>& folders) {
  const QwkMap map = LoadQwkMap(root);
  std::vector<PersonalScope> scopes;
  for (const std::string& folder : folders) {
    const QwkConferenceEntry* conference = FindQwkFolder(map, folder);
    const QwkBoardEntry* board =
        conference == nullptr ? nullptr : FindQwkBoard(map, conference->board);
    const std::string board_name = board == nullptr ? "" : board->user_name;
    scopes.push_back({folder, PersonalNames(user_name, board_name),
                      [user_name, board_name](std::string_view to) {
                        return IsUsersName(user_name, board_name, to);
                      }});
  }
  return scopes;
}

namespace {

// The entry as the folder is now, read from message `from` on, after the numbers below it
// that `area` holds already.
void ReadFrom(std::string_view root, const PersonalScope& scope, std::uint32_t from,
              std::int64_t now, PersonalArea& area) {
  ReadMessages(root, scope, from, area.count, area);
  area.check = CheckOf(HeaderLines(root, scope.folder, area.count));
  if (area.stamp > now - kRecentStamp) area.stamp = kNoStamp;
}

// Whether only new messages came since the entry was made: its last message is still there
// as it was.
bool OnlyGrew(std::string_view root, const PersonalScope& scope, const PersonalArea& old,
              std::uint32_t count) {
  return old.names == scope.names && old.count <= count &&
         (old.count == 0 || CheckOf(HeaderLines(root, scope.folder, old.count)) == old.check);
}

void WriteIndex(std::string_view root, std::string_view scratch,
                const std::vector<PersonalArea>& areas) {
  std::string bytes;
  for (const std::string& line : PersonalIndexLines(areas)) bytes += line + "\r\n";
  const std::string scratch_path = RootPath(root, scratch);
  if (platform::FileExists(scratch_path)) platform::DeleteFile(scratch_path);
  platform::WriteNewFile(scratch_path, bytes);
  platform::SyncFile(scratch_path);
  platform::ReplaceFile(scratch_path, PersonalIndexPath(root));
}

// The folder's stamp for an entry that holds the folder as it is now. The writer holds the
// lock, so the next change comes after it has written the index: where the last change is
// within a tick of now, it waits out the tick (a tenth of a second at most) rather than
// keeping no stamp, which would have the reader list the folder again.
std::int64_t SettledStamp(const std::string& folder) {
  const std::int64_t stamp = platform::ChangeStamp(folder);
  const std::int64_t wait = stamp + kRecentStamp - Now();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  return platform::ChangeStamp(folder) == stamp ? stamp : kNoStamp;
}

// Whether the entry holds the folder as it is now, by its stamp alone.
bool HoldsFolder(const PersonalArea& entry, const PersonalScope& scope, std::int64_t stamp) {
  return entry.stamp == stamp && entry.names == scope.names;
}

}  // namespace

std::vector<std::optional<PersonalArea>> CurrentPersonalEntries(
    std::string_view root, const std::vector<PersonalScope>& scopes) {
  std::vector<PersonalArea> index = ReadPersonalIndex(root);
  std::vector<std::optional<PersonalArea>> current;
  for (const PersonalScope& scope : scopes) {
    PersonalArea* entry = Indexed(index, scope.folder);
    if (entry != nullptr &&
        HoldsFolder(*entry, scope, platform::ChangeStamp(AreaFolderPath(root, scope.folder)))) {
      current.emplace_back(std::move(*entry));
      entry->folder.clear();  // taken
    } else {
      current.emplace_back();
    }
  }
  return current;
}

std::vector<PersonalArea> UpdatePersonalIndex(
    std::string_view root, std::string_view scratch, const std::vector<PersonalScope>& scopes,
    const std::function<std::uint32_t(const std::string& folder)>& count,
    const std::function<void()>& building) {
  std::vector<PersonalArea> index = ReadPersonalIndex(root);
  const std::int64_t now = Now();
  std::vector<PersonalArea> areas;
  bool changed = index.size() != scopes.size();
  bool told = index.empty() ? building == nullptr : true;
  for (const PersonalScope& scope : scopes) {
    const std::int64_t stamp = platform::ChangeStamp(AreaFolderPath(root, scope.folder));
    PersonalArea* old = Indexed(index, scope.folder);
    if (old != nullptr && HoldsFolder(*old, scope, stamp)) {
      areas.push_back(std::move(*old));
      old->folder.clear();  // taken: a folder listed twice in the table is read again
      continue;
    }
    changed = true;
    if (!told) {
      building();
      told = true;
    }
    PersonalArea area;
    area.folder = scope.folder;
    area.stamp = stamp;
    area.names = scope.names;
    area.count = stamp < 0 ? 0 : count(scope.folder);
    std::uint32_t from = 1;
    if (old != nullptr && OnlyGrew(root, scope, *old, area.count)) {
      area.numbers = std::move(old->numbers);
      from = old->count + 1;
    }
    ReadFrom(root, scope, from, now, area);
    areas.push_back(std::move(area));
  }
  if (changed) WriteIndex(root, scratch, areas);
  return areas;
}

namespace {

// Whether the numbers rise, each one of the run's messages.
bool NumbersFit(const FiledToUser& filed) {
  const std::vector<std::uint32_t>& numbers = filed.numbers;
  return std::is_sorted(numbers.begin(), numbers.end(), std::less_equal<>()) &&
         (numbers.empty() || (numbers.front() > filed.before && numbers.back() <= filed.count));
}

}  // namespace

std::string_view ToNameOf(std::string_view to_line) {
  return to_line.size() > kLabelWidth ? to_line.substr(kLabelWidth) : std::string_view();
}

bool AddFiledToPersonalIndex(std::string_view root, std::string_view scratch,
                             const std::vector<FiledToUser>& filed) {
  const std::string path = PersonalIndexPath(root);
  if (!platform::FileExists(path)) return false;
  std::vector<PersonalArea> index = ReadPersonalIndex(root);
  bool changed = false;
  for (const FiledToUser& run : filed) {
    PersonalArea* old = Indexed(index, run.folder);
    if (old == nullptr || old->names != run.names || old->count != run.before ||
        run.count < run.before ||
        (run.before > 0 && CheckOf(HeaderLines(root, run.folder, run.before)) != old->check)) {
      continue;
    }
    if (!NumbersFit(run)) continue;
    old->numbers.insert(old->numbers.end(), run.numbers.begin(), run.numbers.end());
    old->count = run.count;
    old->check = CheckOf(HeaderLines(root, run.folder, run.count));
    old->stamp = SettledStamp(AreaFolderPath(root, run.folder));
    changed = true;
  }
  if (changed) WriteIndex(root, scratch, index);
  return changed;
}

bool MakePersonalIndex(std::string_view root, std::string_view scratch,
                       const std::vector<FiledToUser>& areas) {
  if (platform::FileExists(PersonalIndexPath(root))) return false;
  std::vector<PersonalArea> index;
  for (const FiledToUser& filed : areas) {
    if (filed.before != 0 || !NumbersFit(filed)) return false;
    PersonalArea area;
    area.folder = filed.folder;
    area.names = filed.names;
    area.count = filed.count;
    area.numbers = filed.numbers;
    area.check = CheckOf(HeaderLines(root, filed.folder, filed.count));
    area.stamp = SettledStamp(AreaFolderPath(root, filed.folder));
    index.push_back(std::move(area));
  }
  WriteIndex(root, scratch, index);
  return true;
}

namespace {

// Whether the entry was current just before the change to message `number`: its stamp was
// the folder's then, or its last message is still there as it was (one number down after a
// delete); the last message itself deleted or rewritten has only the stamp to tell.
bool CurrentBefore(std::string_view root, const PersonalScope& scope, const PersonalArea& entry,
                   const FolderChange& change) {
  if (entry.count != change.count_before || change.number == 0 ||
      change.number > change.count_before) {
    return false;
  }
  if (entry.stamp == change.stamp_before) return true;
  const std::uint32_t last =
      change.kind == FolderChange::kDeleted ? change.count_before - 1 : change.count_before;
  return change.number != change.count_before &&
         CheckOf(HeaderLines(root, scope.folder, last)) == entry.check;
}

}  // namespace

bool FollowFolderChange(std::string_view root, std::string_view scratch, const PersonalScope& scope,
                        const FolderChange& change) {
  const std::string path = PersonalIndexPath(root);
  if (!platform::FileExists(path)) return false;
  std::vector<PersonalArea> index = ReadPersonalIndex(root);
  PersonalArea* entry = Indexed(index, scope.folder);
  if (entry == nullptr || entry->names != scope.names) return false;
  std::vector<std::uint32_t>& numbers = entry->numbers;
  switch (change.kind) {
    case FolderChange::kEmptied:
      // What was there before matters not: the folder holds nothing now.
      entry->count = 0;
      numbers.clear();
      break;
    case FolderChange::kDeleted: {
      if (!CurrentBefore(root, scope, *entry, change)) return false;
      std::vector<std::uint32_t> renumbered;
      for (const std::uint32_t n : numbers) {
        if (n != change.number) renumbered.push_back(n < change.number ? n : n - 1);
      }
      numbers = std::move(renumbered);
      entry->count = change.count_before - 1;
      break;
    }
    case FolderChange::kRewritten: {
      if (!CurrentBefore(root, scope, *entry, change)) return false;
      std::erase(numbers, change.number);
      PersonalArea rewritten;
      ReadMessages(root, scope, change.number, change.number, rewritten);
      if (!rewritten.numbers.empty()) {
        numbers.insert(std::lower_bound(numbers.begin(), numbers.end(), change.number),
                       change.number);
      }
      break;
    }
  }
  entry->stamp = platform::ChangeStamp(AreaFolderPath(root, scope.folder));
  ReadFrom(root, scope, entry->count + 1, Now(), *entry);
  WriteIndex(root, scratch, index);
  return true;
}

}  // namespace msgbase
