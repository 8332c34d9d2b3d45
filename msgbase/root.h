// Finding the root of the message base in the environment.
#ifndef MSGBASE_ROOT_H_
#define MSGBASE_ROOT_H_

#include <optional>
#include <string>

namespace msgbase {

inline constexpr char kRootNotSet[] = "<VEXOPATH> not set!!! Please SET VEXOPATH = pathname";

// The reader's search: the first environment entry whose first eight characters are
// "VEXOPATH", without its first nine characters (so VEXOPATHX=C:\A gives "=C:\A" and
// VEXOPATH= gives ""); nothing when no entry matches.
std::optional<std::string> FindRootByScan(char** environment);

// The distributor's search: the value of VEXOPATH by name; nothing when unset or empty.
std::optional<std::string> FindRootByName();

// The root as the reader keeps it once it has changed into it: a relative root with the
// current directory in front (an empty one stays empty), and VEXOPATH, when it held the
// relative root, set to the same, so the programs the reader starts find the same base.
std::string AbsoluteRoot(const std::string& root);

// Whether the root is a message base: a folder holding VEXODIR.BBS. Nothing is written.
enum class BaseCheck { kBase, kNoFolder, kEmptyFolder, kNoAreaDirectory };
BaseCheck CheckBase(const std::string& root);
// The one line that says what the folder is instead of a base and how a base is made.
std::string NotABaseLine(const std::string& root, BaseCheck check);

}  // namespace msgbase

#endif  // MSGBASE_ROOT_H_
