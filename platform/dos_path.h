// DOS path texts on a host file system: backslash names found case-blind, and the device
// names that stand for the console, the null device and the printer.
#ifndef PLATFORM_DOS_PATH_H_
#define PLATFORM_DOS_PATH_H_

#include <string>
#include <string_view>

namespace platform {

enum class Device { kNone, kConsole, kNull, kPrinter };

// CON, NUL, PRN and LPT1 to LPT3, case-blind, with or without a trailing ":" or an
// extension, in any folder (as DOS treats them); kNone for every other name.
Device DeviceOf(std::string_view dos_path);

// The host path of a DOS path text: every "\" (and "/") separates components. A component
// that does not exist exactly is looked up case-blind in its folder; the first match in
// name order is taken. Components that match nothing keep their case, so a file created
// under the result gets the name the program gave it. Relative paths stay relative to the
// current directory.
std::string HostPath(std::string_view dos_path);

// The case-blind lookup keeps the names of each folder it has read, checked against the
// folder's change time on every use, so filing thousands of new files into one folder does
// not read the folder again for each. The platform's own file operations report what they
// add and remove (host paths), and a child program makes it forget everything.
void NoteNameAdded(const std::string& host_path);
void NoteNameRemoved(const std::string& host_path);
void ForgetFolderNames();

// Splits a DOS path text at its last separator: "C:\A\B.MSG" gives "C:\A" and "B.MSG".
std::string DosFolderOf(std::string_view dos_path);
std::string DosBaseNameOf(std::string_view dos_path);

}  // namespace platform

#endif  // PLATFORM_DOS_PATH_H_
