// Finding the root of the message base in the environment.
#include "msgbase/root.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "msgbase/area_directory.h"
#include "msgbase/base_names.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/host_folders.h"

namespace msgbase {

// An empty entry ends the search just as the closing null does; entries behind it are not looked
// at.
std::optional<std::string> FindRootByScan(char** environment) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr && **entry != '\0';
       ++entry) {
    if (std::strncmp(*entry, "VEXOPATH", 8) == 0) {
      const std::string text(*entry);
      // The ninth character is dropped unseen, whatever it is. The size test keeps substr in range
      // for an entry of just the eight letters, which gives "" as "VEXOPATH=" does.
      return text.size() > 9 ? text.substr(9) : std::string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindRootByName() {
  const char* value = std::getenv("VEXOPATH");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string AbsoluteRoot(const std::string& root) {
  if (root.empty()) return root;
  const std::string absolute = platform::AbsolutePath(root);
  const char* value = std::getenv("VEXOPATH");
  // VEXOPATH is rewritten only if it holds the very text of root; a root that came from elsewhere,
  // or one already absolute, leaves the environment alone.
  if (absolute != root && value != nullptr && root == value) {
    setenv("VEXOPATH", absolute.c_str(), 1);
  }
  return absolute;
}

BaseCheck CheckBase(const std::string& root) {
  if (!platform::FolderExists(root)) return BaseCheck::kNoFolder;
  // A VEXODIR.BBS that is no plain file is a base whose directory is refused when read.
  if (platform::NameExists(AreaDirectoryPath(root))) return BaseCheck::kBase;
  // With an error code is_empty does not throw but returns false, so a folder that cannot be
  // listed is reported as kNoAreaDirectory.
  std::error_code error;
  if (std::filesystem::is_empty(platform::HostPath(root), error)) return BaseCheck::kEmptyFolder;
  return BaseCheck::kNoAreaDirectory;
}

std::string NotABaseLine(const std::string& root, BaseCheck check) {
  const std::string make = "; make a message base with rovik --new-base";
  switch (check) {
    case BaseCheck::kNoFolder:
      return "The folder " + root + " is not there" + make;
    case BaseCheck::kEmptyFolder:
      return "The folder " + root + " is empty: it is no message base" + make;
    case BaseCheck::kNoAreaDirectory:
      return "The folder " + root + " holds no " + kAreaDirectoryFile + ": it is no message base" +
             make;
    // A real base has nothing to report and gets an empty line.
    case BaseCheck::kBase:
      break;
  }
  return "";
}

}  // namespace msgbase
