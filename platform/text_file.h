// Text channels: files and devices read and written by line. A line ends at CR (an LF right
// behind it belongs to it) or at a lone LF; the first Ctrl-Z ends the file; writers end every
// line with CR LF and write no end-of-file character.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One open file or device. Every operation on a channel that is not open is error 52, so
// after a failed open the next read or write reports the channel as not open, as the
// programs expect. Closed by Close() or when it goes out of scope; going out of scope while
// the program is being ended (an exception on its way) names no new file, replaces no file
// and drops a printer job.
class TextChannel {
 public:
  TextChannel();
  ~TextChannel();
  TextChannel(TextChannel&&) noexcept;
  TextChannel& operator=(TextChannel&&) noexcept;

  // Opens for reading: error 53 when the file is not there (75 when refused). CON reads
  // nothing, NUL is empty.
  void OpenInput(std::string_view dos_path);
  // Opens for reading the bytes of a file already read whole, as OpenInput of it would.
  void OpenText(std::string bytes);
  // Opens for reading the `length` bytes of the file from `offset` on, as if they were a
  // file of their own.
  void OpenInputPart(std::string_view dos_path, std::uint64_t offset, std::uint64_t length);
  // Creates the file or empties it. A device name opens the device: CON writes through the
  // console channel, NUL swallows, PRN and LPT1-3 collect the job for the print spooler.
  void OpenOutput(std::string_view dos_path);
  // Creates the file under a scratch name (beside the target, or the one given); Close()
  // renames it over the target, so a reader of the target sees the old file or the new one
  // whole. A scratch name given must lie on the target's file system.
  void OpenReplacing(std::string_view dos_path, std::string_view scratch_dos_path = {});
  // Creates a new file that gets its name only when Close() finds it whole: until then it
  // has no name at all, so no listing counts it and a crash leaves nothing behind. Close()
  // never replaces a file: when the name is taken it is error 58 and nothing is named. With
  // kSynced its data reaches the disk before it is named; a caller that files many files
  // syncs the file system once instead.
  enum class Sync { kSynced, kUnsynced };
  void OpenNew(std::string_view dos_path, Sync sync = Sync::kSynced);

  bool IsOpen() const;
  // The path the channel was opened with ("" for text given whole, or when closed).
  std::string_view Path() const;
  // True when no line is left (error 52 when not open).
  bool AtEnd();
  // The next line without its line end; past the end: error 62, "".
  std::string ReadLine();
  // The same, but a line longer than `limit` characters ends after `limit` of them: the
  // rest comes as the next line, and `cut` is set.
  std::string ReadLine(std::size_t limit, bool& cut);
  // The same into `line`, whose room is kept from line to line.
  void ReadLine(std::size_t limit, bool& cut, std::string& line);
  // The text and CR LF.
  void WriteLine(std::string_view text);
  // The text alone.
  void Write(std::string_view text);
  // Closes; for a printer channel, hands the job to the spooler (`lp`, else `lpr`): a
  // spooler that is missing or refuses the job is error 25. A write that failed, now or
  // earlier, is an error here too, and a new or replacing file then gets no name. Closing
  // a closed channel does nothing.
  void Close();
  // Closes without a name for a new or replacing file, and without raising: what was
  // written is dropped.
  void Discard();

 private:
  struct Impl;
  // What every Open does first: closes what the channel had open and gives it a fresh
  // state to open into.
  void Reopen();
  std::unique_ptr<Impl> impl_;
};

class HostFile;

// A new file written whole and then named, as Close() of a channel opened with OpenNew and
// kUnsynced names it (its data synced first where sync_data says so), for a thread of its
// own: nothing is raised and the kept folder names are not told (the caller's thread does
// that). 0 once named, else the errno of what failed, with at_create set when it was the
// file's creation; -1 when `abandon` was set before the name was given, which it then never
// gets.
int WriteWholeNew(const HostFile& target, std::string_view bytes, bool sync_data,
                  const std::atomic<bool>& abandon, bool& at_create);

// Every line of a text file, as a channel reads them; none when the file is not there.
std::vector<std::string> ReadLinesOf(std::string_view dos_path);

}  // namespace platform

#endif  // PLATFORM_TEXT_FILE_H_
