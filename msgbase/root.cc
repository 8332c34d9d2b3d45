// Finding the root of the message base in the environment.
#include "msgbase/root.h"

#include <cstdlib>
#include <cstring>

#include "platform/host_folders.h"

namespace msgbase {

std::optional<std::string> FindRootByScan(char** environment) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr && **entry != '\0';
       ++entry) {
    if (std::strncmp(*entry, "VEXOPATH", 8) == 0) {
      const std::string text(*entry);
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
  if (absolute != root && value != nullptr && root == value) {
    setenv("VEXOPATH", absolute.c_str(), 1);
  }
  return absolute;
}

}  // namespace msgbase
