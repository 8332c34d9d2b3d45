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
#include <optional>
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
// The index file parsed, read in one pass; none when there is no file.
std::vector<PersonalArea> ReadPersonalIndex(std::string_view root);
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
// Whether a name is the user's in an area: the profile's exactly, or the board's in any
// capitals.
bool IsUsersName(std::string_view user_name, std::string_view board_user_name,
                 std::string_view name);
// The scopes of the folders, in their order: the profile's user name, and the board's name
// of the user from QWKMAP.BBS for a board's area.
std::vector<PersonalScope> PersonalScopes(std::string_view root, const std::string& user_name,
                                          const std::vector<std::string>& folders);

// The entries that hold their folders as they are now, one for each scope in its order,
// none where the index has no such entry; the index is left as it is and no message read.
std::vector<std::optional<PersonalArea>> CurrentPersonalEntries(
    std::string_view root, const std::vector<PersonalScope>& scopes);

// The index brought up to the areas, one entry for each scope in its order: an area whose
// folder's stamp and names are as the index has them is taken as it stands; one that only
// grew (its last indexed message still there as it was) has its new messages read; any
// other is read whole. `count` gives a folder's message count. The file is written anew
// (through `scratch`, synced, then renamed over it) when anything changed.
// `building` is called once, before the first folder is read, when there is no index to
// start from (none, or nothing in it usable): the reading of every message may take a while.
std::vector<PersonalArea> UpdatePersonalIndex(
    std::string_view root, std::string_view scratch, const std::vector<PersonalScope>& scopes,
    const std::function<std::uint32_t(const std::string& folder)>& count,
    const std::function<void()>& building = nullptr);

// The name a message's To line (its line 4) gives, as the index reads it.
std::string_view ToNameOf(std::string_view to_line);

// What a writer filed into one folder: the numbers of its messages to the user, found with
// the names `names` (PersonalNames), all of them above `before`, the folder's count when
// the run began there, and at most `count`, its count now.
struct FiledToUser {
  std::string folder;
  std::string names;
  std::uint32_t before = 0;
  std::uint32_t count = 0;
  std::vector<std::uint32_t> numbers;  // rising
};
// After a writer filed into the folders: the entry of each that held the folder as it was
// before the run (its count `before`, its last message there as it was, the same names)
// takes the numbers filed, with no message read but the last one for its check; every
// other entry stays as it is, for the reader's update to find stale. Nothing is written
// where there is no index yet. True when the index was written anew.
bool AddFiledToPersonalIndex(std::string_view root, std::string_view scratch,
                             const std::vector<FiledToUser>& filed);

// A new index, for a writer that filed every message the areas hold (`before` 0 for each):
// each entry from what it filed there, with no message read but the last of each for its
// hash. Nothing is written where there is an index already. True when it was written.
bool MakePersonalIndex(std::string_view root, std::string_view scratch,
                       const std::vector<FiledToUser>& areas);

// A change the reader made to one folder, with what the folder was just before it.
struct FolderChange {
  enum Kind { kDeleted, kRewritten, kEmptied } kind = kDeleted;
  std::uint32_t number = 0;  // the message deleted (the later ones renumbered down) or rewritten
  std::int64_t stamp_before = -1;  // the folder's ChangeStamp
  std::uint32_t count_before = 0;
};
// After the change: the folder's entry follows it, at the cost of a message's header or
// two, where it was current before the change; otherwise it stays for the next update to
// find stale. True when the index was written anew.
bool FollowFolderChange(std::string_view root, std::string_view scratch, const PersonalScope& scope,
                        const FolderChange& change);

}  // namespace msgbase

#endif  // MSGBASE_PERSONAL_INDEX_H_
