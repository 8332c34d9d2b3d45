// The personal index: its lines, and its update from the area folders.
#include "msgbase/personal_index.h"

#include <charconv>
#include <chrono>
#include <optional>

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

bool IsHexHash(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Lines 1 to 5 of message n; fewer when the file is shorter; none when it is not there.
std::vector<std::string> HeaderLines(std::string_view root, const std::string& folder,
                                     std::uint32_t n) {
  std::vector<std::string> lines;
  const std::string path = MessagePath(root, folder, static_cast<float>(n));
  if (!platform::FileExists(path)) return lines;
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
    const std::string& to_line = header[3];
    const std::string_view name =
        to_line.size() > kLabelWidth ? std::string_view(to_line).substr(kLabelWidth) : "";
    if (scope.is_personal(name)) area.numbers.push_back(n);
  }
}

const PersonalArea* Indexed(const std::vector<PersonalArea>& index, const std::string& folder) {
  for (const PersonalArea& area : index) {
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

std::vector<PersonalArea> ParsePersonalIndex(const std::vector<std::string>& lines) {
  std::vector<PersonalArea> areas;
  bool in_area = false;  // MSG lines count only after a good AREA line
  for (const std::string& line : lines) {
    const std::vector<std::string_view> words = Words(line);
    PersonalArea area;
    std::uint32_t number = 0;
    if (words.size() == 6 && words[0] == "AREA" && IsPlainFolderName(words[1]) &&
        NumberOf(words[2], area.stamp) && NumberOf(words[3], area.count) && IsHexHash(words[4]) &&
        IsHexHash(words[5])) {
      area.folder = words[1];
      area.check = words[4];
      area.names = words[5];
      areas.push_back(std::move(area));
      in_area = true;
    } else if (words.size() == 2 && words[0] == "MSG" && in_area && NumberOf(words[1], number) &&
               number >= 1 && number <= areas.back().count &&
               (areas.back().numbers.empty() || number > areas.back().numbers.back())) {
      areas.back().numbers.push_back(number);
    } else {
      in_area = false;
    }
  }
  return areas;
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

std::vector<PersonalArea> UpdatePersonalIndex(
    std::string_view root, std::string_view scratch, const std::vector<PersonalScope>& scopes,
    const std::function<std::uint32_t(const std::string& folder)>& count) {
  const std::string path = PersonalIndexPath(root);
  const std::vector<PersonalArea> index = ParsePersonalIndex(platform::ReadLinesOf(path));
  const std::int64_t now = Now();
  std::vector<PersonalArea> areas;
  bool changed = index.size() != scopes.size();
  for (const PersonalScope& scope : scopes) {
    const std::int64_t stamp = platform::ChangeStamp(AreaFolderPath(root, scope.folder));
    const PersonalArea* old = Indexed(index, scope.folder);
    if (old != nullptr && old->stamp == stamp && old->names == scope.names) {
      areas.push_back(*old);
      continue;
    }
    changed = true;
    PersonalArea area;
    area.folder = scope.folder;
    area.stamp = stamp;
    area.names = scope.names;
    area.count = stamp < 0 ? 0 : count(scope.folder);
    std::uint32_t from = 1;
    // Only new messages came when the last one indexed is still there as it was.
    if (old != nullptr && old->names == scope.names && old->count <= area.count &&
        (old->count == 0 || CheckOf(HeaderLines(root, scope.folder, old->count)) == old->check)) {
      area.numbers = old->numbers;
      from = old->count + 1;
    }
    ReadMessages(root, scope, from, area.count, area);
    area.check = CheckOf(HeaderLines(root, scope.folder, area.count));
    if (stamp > now - kRecentStamp) area.stamp = kNoStamp;
    areas.push_back(std::move(area));
  }
  if (changed) {
    std::string bytes;
    for (const std::string& line : PersonalIndexLines(areas)) bytes += line + "\r\n";
    const std::string scratch_path = RootPath(root, scratch);
    if (platform::FileExists(scratch_path)) platform::DeleteFile(scratch_path);
    platform::WriteNewFile(scratch_path, bytes);
    platform::SyncFile(scratch_path);
    platform::ReplaceFile(scratch_path, path);
  }
  return areas;
}

}  // namespace msgbase
