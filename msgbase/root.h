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

}  // namespace msgbase

#endif  // MSGBASE_ROOT_H_
