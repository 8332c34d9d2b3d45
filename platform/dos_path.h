// DOS path texts on a host file system: backslash names found case-blind, and the device
// names that stand for the console, the null device and the printer.
#ifndef PLATFORM_DOS_PATH_H_
#define PLATFORM_DOS_PATH_H_

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <memory>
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

struct KeptFolder;

// A file (or folder) of a DOS path as the lookup found it: the open descriptor of the
// folder it lies in and its name there, for the *at system calls. When the folder is not
// there, folder_fd() is AT_FDCWD and name() the whole host path, so an operation on it fails
// as it would on the path. The folder stays open while the object lives.
class HostFile {
 public:
  int folder_fd() const { return folder_fd_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }  // as HostPath gives it
  bool empty() const { return path_.empty(); }

  // The name with the suffix appended, in the same folder.
  HostFile WithSuffix(std::string_view suffix) const;

  // The platform's own changes to the folder, so the kept names stay true.
  void NoteAdded() const;
  void NoteRemoved() const;

 private:
  friend HostFile FindHostFile(std::string_view dos_path);

  // Opens the file to read (O_RDONLY) or to write (O_WRONLY, with whatever O_CREAT, O_APPEND
  // or O_TRUNC the caller adds) without ever waiting: a FIFO or a device is opened without
  // blocking and then refused, as is a folder or a socket, so a base file that some program
  // swapped for one can neither hang a run nor be written into. -1 with errno set; EISDIR for
  // anything that is no plain file, which the programs report as a path/file access error.
  int OpenPlainFile(const HostFile& file, int flags, mode_t mode = 0666);
  std::shared_ptr<KeptFolder> folder_;
  int folder_fd_ = AT_FDCWD;
  std::string name_;
  std::string path_;
};

// The lookup of HostPath, kept: a folder's components are found once, then its descriptor
// stays open and its names are known, so finding a name in a folder found before makes no
// system call. At most a few folders are kept, and of each only the names that hold a
// small letter (a program that gives "8.MSG" finds "8.msg" through them), up to a limit:
// a crowded folder is searched again for each name it does not hold exactly.
HostFile FindHostFile(std::string_view dos_path);

// Opens the file to read (O_RDONLY) or to write (O_WRONLY, with whatever O_CREAT, O_APPEND
// or O_TRUNC the caller adds) without ever waiting: a FIFO or a device is opened without
// blocking and then refused, as is a folder or a socket, so a base file that some program
// swapped for one can neither hang a run nor be written into. -1 with errno set; EISDIR for
// anything that is no plain file, which the programs report as a path/file access error.
int OpenPlainFile(const HostFile& file, int flags, mode_t mode = 0666);

// An open folder of a DOS path, for a pass over its entries; not there when the path names
// no folder (or one that cannot be read).
class HostFolder {
 public:
  bool exists() const { return folder_ != nullptr; }
  int fd() const;  // -1 when not there
  const std::string& path() const;
  // Calls visit for every entry but "." and "..", in the folder's own order, with the type
  // the directory gives (DT_UNKNOWN when it gives none); one read of the directory.
  void ForEachEntry(const std::function<void(const char* name, unsigned char type)>& visit) const;

 private:
  friend HostFolder FindHostFolder(std::string_view dos_folder);
  std::shared_ptr<KeptFolder> folder_;
};

HostFolder FindHostFolder(std::string_view dos_folder);

// Changes made through a host path (HostPath's result) rather than a HostFile. A child
// program or a change of directory makes the lookup forget every folder.
void NoteNameAdded(const std::string& host_path);
void NoteNameRemoved(const std::string& host_path);
void ForgetFolderNames();

// Splits a DOS path text at its last separator: "C:\A\B.MSG" gives "C:\A" and "B.MSG".
std::string DosFolderOf(std::string_view dos_path);
std::string DosBaseNameOf(std::string_view dos_path);

// File names as DOS takes them: eight characters, a "." and three. The k-th other name for
// a file whose name is taken: the stem cut to make room for "~" and k, the extension kept.
// BAG00001.TXT gives BAG000~1.TXT, then BAG000~2.TXT.
std::string NumberedName(const std::string& name, int k);

}  // namespace platform

#endif  // PLATFORM_DOS_PATH_H_
