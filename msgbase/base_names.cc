// The paths of a message base, built from its names.
#include "msgbase/base_names.h"

#include <cctype>

#include "msgbase/number_text.h"

namespace msgbase {

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '\\';
  path += name;
  return path;
}

std::string RootPath(std::string_view root, std::string_view name) { return InFolder(root, name); }

std::string AreaDirectoryPath(std::string_view root) { return RootPath(root, kAreaDirectoryFile); }

std::string AreaFolderPath(std::string_view root, std::string_view folder) {
  return InFolder(RootPath(root, kMessageFolder), folder);
}

std::string MessageFileName(float n) { return Digits(n) + kMessageExtension; }

std::string MessagePath(std::string_view root, std::string_view folder, float n) {
  return InFolder(AreaFolderPath(root, folder), MessageFileName(n));
}

std::string BagFileName(std::string_view stem) { return std::string(stem) + kBagExtension; }

std::string BagTextName(std::string_view stem) { return std::string(stem) + kBagTextExtension; }

bool IsFiledSegmentName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.size() == dot + 4 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 1])) != 0 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 2])) != 0 &&
         std::isdigit(static_cast<unsigned char>(name[dot + 3])) != 0;
}

}  // namespace msgbase
