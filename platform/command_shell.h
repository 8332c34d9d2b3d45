// The command interpreter: runs command lines as the programs hand them over.
#ifndef PLATFORM_COMMAND_SHELL_H_
#define PLATFORM_COMMAND_SHELL_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Runs one command line and waits for it to end; no exit status is looked at.
// With COMSPEC set, that program runs with "/C" and the line (alone for an empty line).
// Otherwise the line is interpreted here: split at blanks, where a span between double quotes
// keeps its blanks and its ">" and loses the quote marks ("" is an empty word, and a quote
// never closed runs to the end of the line); "> file" outside quotes redirects standard
// output (with or without a blank, the rest of the line taken whole as the file's name);
// DIR is listed here (its folder the rest of the command, blanks and all, quote marks
// removed), and any other program is found
// (the path as given, case-blind, with or without .EXE/.COM; a bare name also beside the
// running program, in the project's helper folder and on PATH) and run directly with its arguments,
// never through a shell. A program that cannot be found gives "Bad command or file name". An empty
// line starts the user's interactive shell ($SHELL, else /bin/sh). A program that cannot be started
// is error 5 (7 when memory is short).
void RunCommand(std::string_view command_line);

// A word for a command line, which the interpreter takes back as it is: between double quotes
// when it holds a blank or a ">" or is empty, else as it is; a POSIX shell behind COMSPEC takes
// such a path the same way (a "\" or a "$" the names of a base hold stays as it is there).
// No word can hold a double quote, so one that does is refused as error 64 (Bad file name)
// with the word as its place, rather than run split where its name never was; with a handler
// that returns, the word is empty.
std::string CommandWord(std::string_view word);

// Whether RunCommand would find the program the word names (always true with COMSPEC set,
// where that program finds it).
bool ProgramFound(std::string_view word);
// The folders RunCommand looks in for a bare program name, for a line that says where it
// was looked for: "/opt/rovik/bin, /usr/libexec/rovik, /usr/bin, /bin".
std::string ProgramFolders();

// The lines of a DIR listing of a folder: an empty line, the volume line, the directory
// line, an empty line, the "." and ".." lines, one line per entry beginning with its base
// name, and the totals line. A folder that does not exist lists as empty.
std::vector<std::string> DirListing(std::string_view dos_folder);

// A DIR listing into a file, taken without writing it out and reading it back: when the
// command line is the built-in DIR (no COMSPEC) redirected into a regular file, the file is
// created or emptied as the run makes it (its first line written, so a disk that takes
// nothing fails as the run would), and `entry` is called with the name of each entry the
// listing would hold a line for, in the folder's own order and with no stat per entry; the
// listing's other lines are its seven frame lines. The file is left for the caller. False
// for every other command line, and when a line would not read back as one line (a line
// end or Ctrl-Z in a name); the caller then runs the line, dropping what was visited.
bool VisitDirListing(std::string_view command_line,
                     const std::function<void(const char* name)>& entry);

}  // namespace platform

#endif  // PLATFORM_COMMAND_SHELL_H_
