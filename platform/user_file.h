// Files of the user's own outside the message base, named by host paths: a failure comes
// back as its reason, for the screen, and is no run-time error.
#ifndef PLATFORM_USER_FILE_H_
#define PLATFORM_USER_FILE_H_

#include <string>
#include <string_view>

namespace platform {

// A new file (never over one that is there), one that replaces the file, or the file's
// bytes followed by the new ones.
enum class Saving { kNew, kOverwrite, kAppend };

// Writes the bytes under the path as `how` says. They go into a scratch file beside it
// that is synced before it takes the name, and the folder is synced after: the name holds
// the old bytes or the new ones whole, never a part. "" when done, else why not (the
// system's text of the failure), with the old file as it was and no scratch file left.
// Only a plain file is replaced or appended to, opened without following a link or
// waiting on it; anything else there is refused with its reason and left as it is.
std::string SaveUserFile(const std::string& path, std::string_view bytes, Saving how);

// True when something (a file, a folder, a link) has that name.
bool UserFileExists(const std::string& path);

// Why the name is nothing a save may write: "" for a plain file or no file; else the
// reason (a symbolic link, a folder, a FIFO, a device). SaveUserFile refuses these too.
std::string NotAPlainFile(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_USER_FILE_H_
