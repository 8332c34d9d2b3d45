// File services by DOS path: delete, delete by wildcard, rename, change directory, test.
// Failures are run-time errors (53 for a file that is not there).
#ifndef PLATFORM_FILE_OPS_H_
#define PLATFORM_FILE_OPS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A DOS wildcard against a name, case-blind: "*" any run of characters, "?" any one; "*.*"
// matches every name, also one without a dot.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

void DeleteFile(std::string_view dos_path);
// Deletes every file (not folder) of the folder that matches the pattern's last component
// ("*.*" and "*" match every name; "?" one character; case-blind). No match: error 53.
void DeleteMatching(std::string_view dos_pattern);
void RenameFile(std::string_view from_dos_path, std::string_view to_dos_path);
// Makes the folder the current directory: 76 when it does not exist, 75 when refused.
void ChangeDirectory(std::string_view dos_path);
void MakeDirectory(std::string_view dos_path);  // with every missing parent
// Removes the folder when it is empty; one that is not there or holds anything stays.
// Any other failure is raised.
void RemoveFolderIfEmpty(std::string_view dos_path);
// What a failure of a removal does: raised, or passed over by a program that is ending
// already, whose next start removes what is left.
enum class OnFailure { kRaise, kLeaveForLater };
// Removes a file, or a folder with everything in it, when it is there (a scratch folder,
// say); a link is removed itself, never followed, in the tree or at the name.
void RemoveTree(std::string_view dos_path, OnFailure on_failure = OnFailure::kRaise);
// Makes a scratch folder; true when it was not there before. A link or a file that holds
// the name is removed first, never followed.
bool MakeScratchFolder(std::string_view dos_path);

bool FileExists(std::string_view dos_path);  // a regular file
// A regular file under that very name, not a link to one.
bool PlainFileExists(std::string_view dos_path);
// Anything holds the name: a file, a folder, a link (to something or nothing).
bool NameTaken(std::string_view dos_path);
bool FolderExists(std::string_view dos_path);
// True when anything at all holds the name: a file, a folder, a link (even one to nothing), a
// FIFO or a device. A file of the base read only when it is there asks this, so that what
// is no plain file in its place is opened, and refused as the error it is, rather than
// taken for no file.
bool NameExists(std::string_view dos_path);
std::int64_t FileSize(std::string_view dos_path);  // -1 when it is not there
// "device.inode" of a regular file, the same for every name of it; empty when none is there.
std::string FileIdentity(std::string_view dos_path);

// The names of the regular files in a folder, sorted; empty for a folder that is not there.
std::vector<std::string> FilesIn(std::string_view dos_folder);

}  // namespace platform

#endif  // PLATFORM_FILE_OPS_H_
