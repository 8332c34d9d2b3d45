// The DOS rules for the names members get.
#include "tools/member_names.h"

#include "platform/dos_path.h"

namespace tools {

namespace {

// Vets the path an archive gives a member, keeps its last component and turns such a base name
// into an 8.3 DOS name. Names are not made unique here, so different members can end up with the
// same one.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool DosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string DosPart(std::string_view text, size_t width) {
  std::string part;
  for (char c : text) {
    // Each byte gives one character, so a two-byte UTF-8 letter takes two of the places.
    if (part.size() == width) break;
    const char upper = UpperAscii(c);
    part += DosNameChar(static_cast<unsigned char>(upper)) ? upper : '_';
  }
  return part;
}

}  // namespace

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

std::string DosSafeName(std::string_view base) {
  // The last dot splits the name: "a.b.c" has the stem "a.b", whose own dot becomes "_", giving
  // "A_B.C".
  const size_t dot = base.rfind('.');
  std::string stem = DosPart(base.substr(0, dot), 8);
  const std::string ext = dot == std::string_view::npos ? "" : DosPart(base.substr(dot + 1), 3);
  if (stem.empty()) stem.assign(1, '_');  // = "_" draws a false -Wrestrict of GCC 12 at -O3
  std::string name = ext.empty() ? stem : stem + "." + ext;
  // Going through again cuts the stem back to eight after the "_" is added.
  if (platform::DeviceOf(name) != platform::Device::kNone) name = DosSafeName("_" + name);
  return name;
}

std::string CheckMemberName(std::string_view path, std::string& base) {
  if (path.empty()) return "no name";
  if (path[0] == '/' || path[0] == '\\') return "absolute path";
  if (path.find(':') != std::string_view::npos) return "drive or device in the name";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return "name climbs out of the folder";
    // Empty parts and "." leave base alone, so "MAIL/" yields "MAIL". It must come in empty, and
    // after a refusal it may hold an earlier part.
    if (!part.empty() && part != ".") base = std::string(part);
    start = end + 1;
  }
  if (base.empty()) return "no name";
  return "";
}

std::string ShownName(const char* raw) {
  constexpr size_t kShown = 200;
  std::string name = raw != nullptr ? raw : "";
  // A name of 201 bytes is shown as 203.
  if (name.size() > kShown) name = name.substr(0, kShown) + "...";
  return name;
}

}  // namespace tools
