// Where the installed programs and their data lie, and the host paths the set-up of a
// message base needs: absolute paths and links to programs.
#ifndef PLATFORM_HOST_FOLDERS_H_
#define PLATFORM_HOST_FOLDERS_H_

#include <string>
#include <string_view>

namespace platform {

// The folder of the running program's executable (links resolved); "" when unknown.
std::string RunningProgramFolder();
// The project's own helper programs (the archiver) and data (the help file), beside the
// programs' folder as installed: bin/../libexec/rovik and bin/../share/rovik.
std::string HelperProgramFolder();
std::string DataFolder();

// A path with the current directory in front when it is relative; "/" or "\" at its start
// makes it absolute.
std::string AbsolutePath(std::string_view path);

// A symbolic link at dos_path to the host path target; never over a name that is taken
// (error 58).
void MakeLink(const std::string& target, std::string_view dos_path);

// Removes a file, link or empty folder that a set-up made before it failed; what cannot be
// removed stays (the failure was reported already).
void RemoveMade(std::string_view dos_path);

}  // namespace platform

#endif  // PLATFORM_HOST_FOLDERS_H_
