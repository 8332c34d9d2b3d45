// The personal index, root + "\PERSONAL.IDX": which messages of each area are addressed to
// the user, so that the reader's list of them opens without reading every message. It is a
// cache the reader keeps up to date under the base lock, read as untrusted input:
//
//   AREA <folder> <stamp> <count> <check> <names>
//   MSG <number>
//
// An AREA line gives what was known of the folder when it was last read: its change stamp
// (platform::ChangeStamp), its message count, the line hash of the header of its last
// message, and the hash of the names that were the user's there; the MSG lines after it are
// that area's messages to the user, in rising order. A line it cannot use is passed over.
#ifndef MSGBASE_PERSONAL_INDEX_H_
#define MSGBASE_PERSONAL_INDEX_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

struct PersonalArea {
  std::string folder;
  std::int64_t stamp = -1;
  std::uint32_t count = 0;
  std::string check;  // the line hash of message `count`'s header lines 1 to 5
  std::string names;  // the hash of the names that were the user's
  std::vector<std::uint32_t> numbers;
};

// root + "\PERSONAL.IDX".
std::string PersonalIndexPath(std::string_view root);

std::vector<PersonalArea> ParsePersonalIndex(const std::vector<std::string>& lines);
std::vector<std::string> PersonalIndexLines(const std::vector<PersonalArea>& areas);

// What the index needs of one area of the reader's table.
struct PersonalScope {
  std::string folder;
  std::string names;  // the hash of the names that are the user's there (PersonalNames)
  // True when a To field is the user's there.
  std::function<bool(std::string_view to)> is_personal;
};
// The hash of the names that are the user's in an area: the profile's, and the board's
// ("" for the hub's areas).
std::string PersonalNames(std::string_view user_name, std::string_view board_user_name);

// The index brought up to the areas, one entry for each scope in its order: an area whose
// folder's stamp and names are as the index has them is taken as it stands; one that only
// grew (its last indexed message still there as it was) has its new messages read; any
// other is read whole. `count` gives a folder's message count. The file is written anew
// (through `scratch`, synced, then renamed over it) when anything changed.
std::vector<PersonalArea> UpdatePersonalIndex(
    std::string_view root, std::string_view scratch, const std::vector<PersonalScope>& scopes,
    const std::function<std::uint32_t(const std::string& folder)>& count);

}  // namespace msgbase

#endif  // MSGBASE_PERSONAL_INDEX_H_
