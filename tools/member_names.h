// The names members are given in the folder: every name in an archive is hostile, so only
// its base name is used, made a DOS name.
#ifndef TOOLS_MEMBER_NAMES_H_
#define TOOLS_MEMBER_NAMES_H_

#include <string>
#include <string_view>

namespace tools {

// The name in upper case (ASCII letters only): the folder's names compared as DOS does.
std::string UpperName(std::string_view name);

// The base name of a member as a DOS name: at most eight characters, a "." and three, in
// upper case; characters DOS does not take become "_"; a device name gets a "_" in front.
std::string DosSafeName(std::string_view base);

// Why a member's name may not be used; empty when it may. The base name is set when it may.
std::string CheckMemberName(std::string_view path, std::string& base);

// A member's name as the lines show it: the held-back lines of an archive stay small even
// when its names are long. Null is no name.
std::string ShownName(const char* raw);

}  // namespace tools

#endif  // TOOLS_MEMBER_NAMES_H_
