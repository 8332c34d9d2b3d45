// The archiver's public interface: the command line that starts it, and the lines it writes
// to its standard output, which the distributor captures and reads. Each line is one of
// these prefixes followed by its text.
#ifndef TOOLS_ARCHIVER_LINES_H_
#define TOOLS_ARCHIVER_LINES_H_

#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace tools {

// The archiver as the command interpreter finds it, and its switch that replaces the files
// an earlier run left in the folder.
inline constexpr char kArchiverProgram[] = "PKUNZIP";
inline constexpr char kOverwriteSwitch[] = "-O";

// The switch that puts every member into one file of the folder, kSpoolFile, one after the
// other, in place of a file each: a run over many small archives then makes one file, not
// one per member.
inline constexpr char kSpoolSwitch[] = "-S";
inline constexpr char kSpoolFile[] = "MEMBERS.$$$";

// The command line that unpacks every archive matching the pattern into the folder (with
// spool, into the folder's kSpoolFile). The pattern and the folder are words of the line as
// the command interpreter takes them (platform::CommandWord), as is PacketCommand's.
inline std::string UnpackCommand(std::string_view pattern, std::string_view folder,
                                 bool spool = false) {
  std::string command = std::string(kArchiverProgram) + " " + kOverwriteSwitch + " ";
  if (spool) command.append(kSpoolSwitch).append(" ");
  command.append(pattern).append(" ").append(folder);
  return command;
}

// The switch that unpacks nothing and tells which of the archives are QWK packets: those
// holding a member named kPacketMember (in any case, in any folder of the archive), and
// those cut short (see kCutShortLine) that hold kPacketMember or kPacketDataMember before
// the cut.
inline constexpr char kPacketSwitch[] = "-Q";
inline constexpr char kPacketMember[] = "CONTROL.DAT";
inline constexpr char kPacketDataMember[] = "MESSAGES.DAT";

// The command line that lists the QWK packets among the archives the pattern names.
inline std::string PacketCommand(std::string_view pattern) {
  return std::string(kArchiverProgram) + " " + kPacketSwitch + " " + std::string(pattern);
}

// A list file ("@" and its name) names one archive a line. The distributor writes each as
// the identity of the file it listed (device.inode), a blank, and the path with every
// control byte, DEL and "%" written as "%" and two hex digits, so that no name splits a
// line; the archiver opens such a file only while it is still that file, and names it in
// its lines by that escaped path. A line of another form is a path as it is.
struct ListedFile {
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // as it is on the disk
  std::string text;  // as the list and the archiver's lines write it
};

inline std::string EscapedPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '%') {
      text.append(1, '%').append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    } else {
      text += c;
    }
  }
  return text;
}

inline std::string ListLine(dev_t device, ino_t inode, std::string_view path) {
  return std::to_string(device) + "." + std::to_string(inode) + " " + EscapedPath(path);
}

// Takes a decimal number and the character that must follow it off the front of the text;
// false when the text does not begin so.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& value, char end) {
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || at == text.data() || at == text.data() + text.size() || *at != end) {
    return false;
  }
  text.remove_prefix(static_cast<size_t>(at - text.data()) + 1);
  return true;
}

// False when the line is no identity line, or its path is not escaped as EscapedPath does.
inline bool ParseListLine(std::string_view line, ListedFile& file) {
  const auto number = [&line](auto& value, char end) { return TakeNumber(line, value, end); };
  if (!number(file.device, '.') || !number(file.inode, ' ') || line.empty()) return false;
  file.text = std::string(line);
  file.path.clear();
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 32 || byte == 127) return false;
    if (line[i] != '%') {
      file.path += line[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= line.size()) return false;
    const auto [at, error] = std::from_chars(line.data() + i + 1, line.data() + i + 3, value, 16);
    if (error != std::errc() || at != line.data() + i + 3) return false;
    file.path += static_cast<char>(value);
    i += 2;
  }
  return EscapedPath(file.path) == file.text;
}

// The prefix of every line but the one per extracted file; the archiver's name and ": ".
inline constexpr std::string_view kStatusPrefix = "PKUNZIP: ";

// One line per extracted file; the path begins at the 14th character.
inline constexpr char kExplodingLine[] = "  Exploding: ";
// With the spool switch, one line per member in place of its file's: where its bytes begin
// in the spool file and how many there are (decimal numbers), a blank each, and the path
// it would have had in the folder. The members of a run lie one after the other.
inline constexpr char kSpooledLine[] = "PKUNZIP: spooled: ";
// Written, and on the disk, before an extracted file gets its name in the folder: the
// file's identity (device.inode), a blank and the path it is about to get. A run cut short
// before the file's own line leaves no file the output does not name.
inline constexpr char kNamingLine[] = "PKUNZIP: naming: ";
// No file matching the pattern could be read as an archive; followed by the pattern.
inline constexpr char kCantFindLine[] = "PKUNZIP: can't find: ";

// The archive whose members follow, by its path as the pattern named its folder.
inline constexpr char kArchiveLine[] = "PKUNZIP: archive: ";
// Written after the last member of an archive whose every member was extracted whole: only
// then may the archive be thrown away.
inline constexpr char kUnpackedLine[] = "PKUNZIP: unpacked: ";
// An archive that could not be unpacked completely (damaged, not an archive, a method this
// archiver lacks, a member refused); its good members were extracted all the same.
inline constexpr char kIncompleteLine[] = "PKUNZIP: incomplete: ";
// An archive that lacks the end record every whole archive has, as a download broken off
// leaves it: members past the cut are missing, whatever came out of it; followed by the
// archive's path, before its incomplete line.
inline constexpr char kCutShortLine[] = "PKUNZIP: cut short: ";
// A member that was not extracted, and why, on a line of its own.
inline constexpr char kRefusedLine[] = "PKUNZIP: refused: ";
inline constexpr char kDamagedLine[] = "PKUNZIP: damaged: ";
// A member that could not be written to the disk: a failure of this machine, not of the
// archive. Its text is the member's name and the reason ("cannot write: disk full").
inline constexpr char kUnwrittenLine[] = "PKUNZIP: unwritten: ";
inline constexpr std::string_view kCannotWrite = "cannot write";
// An archive that was not unpacked because the disk has no room for it: a failure of this
// machine, not of the archive, which stays to be unpacked once there is room.
inline constexpr char kNoRoomLine[] = "PKUNZIP: no room: ";
// With the packet switch, one line per archive that is a QWK packet: the identity of the
// file the archiver opened and read (device.inode, its size and its change of contents in
// nanoseconds since the epoch), a blank each, and its path as the list named it.
inline constexpr char kPacketLine[] = "PKUNZIP: packet: ";
// The last line of every run, written when everything before it was written: output
// without it was cut short (the archiver was ended, or its output could not be written).
inline constexpr char kFinishedLine[] = "PKUNZIP: finished: ";

static_assert(std::string_view(kCantFindLine).starts_with(kStatusPrefix) &&
              std::string_view(kSpooledLine).starts_with(kStatusPrefix) &&
              std::string_view(kNamingLine).starts_with(kStatusPrefix) &&
              std::string_view(kArchiveLine).starts_with(kStatusPrefix) &&
              std::string_view(kUnpackedLine).starts_with(kStatusPrefix) &&
              std::string_view(kIncompleteLine).starts_with(kStatusPrefix) &&
              std::string_view(kCutShortLine).starts_with(kStatusPrefix) &&
              std::string_view(kRefusedLine).starts_with(kStatusPrefix) &&
              std::string_view(kDamagedLine).starts_with(kStatusPrefix) &&
              std::string_view(kUnwrittenLine).starts_with(kStatusPrefix) &&
              std::string_view(kPacketLine).starts_with(kStatusPrefix) &&
              std::string_view(kNoRoomLine).starts_with(kStatusPrefix) &&
              std::string_view(kFinishedLine).starts_with(kStatusPrefix));

// What a line of the archiver's output is; kUnknown for a line of no kind here (a
// distributor reading it passes it over).
enum class LineKind {
  kUnknown,
  kExploding,
  kSpooled,
  kNaming,
  kCantFind,
  kArchive,
  kUnpacked,
  kIncomplete,
  kCutShort,
  kRefused,
  kDamaged,
  kUnwritten,
  kNoRoom,
  kPacket,
  kFinished,
};

struct ArchiverLine {
  LineKind kind = LineKind::kUnknown;
  std::string_view rest;  // the text behind the prefix
};

// The kind of a line (without its line end) and its text.
inline ArchiverLine ParseArchiverLine(std::string_view line) {
  static constexpr struct {
    std::string_view prefix;
    LineKind kind;
  } kKinds[] = {
      {kExplodingLine, LineKind::kExploding},   {kSpooledLine, LineKind::kSpooled},
      {kNamingLine, LineKind::kNaming},         {kCantFindLine, LineKind::kCantFind},
      {kArchiveLine, LineKind::kArchive},       {kUnpackedLine, LineKind::kUnpacked},
      {kIncompleteLine, LineKind::kIncomplete}, {kCutShortLine, LineKind::kCutShort},
      {kRefusedLine, LineKind::kRefused},       {kDamagedLine, LineKind::kDamaged},
      {kUnwrittenLine, LineKind::kUnwritten},   {kNoRoomLine, LineKind::kNoRoom},
      {kPacketLine, LineKind::kPacket},         {kFinishedLine, LineKind::kFinished},
  };
  for (const auto& [prefix, kind] : kKinds) {
    if (line.starts_with(prefix)) return {kind, line.substr(prefix.size())};
  }
  return {};
}

// The file a packet line names, as the archiver found it open.
struct PacketFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::string path;
};

// A packet line's text, and back; false when the text is no such line's.
inline std::string PacketText(const PacketFile& file) {
  return std::to_string(file.device) + "." + std::to_string(file.inode) + " " +
         std::to_string(file.size) + " " + std::to_string(file.modified) + " " + file.path;
}

inline bool ParsePacketText(std::string_view text, PacketFile& file) {
  const auto number = [&text](auto& value, char end) { return TakeNumber(text, value, end); };
  if (!number(file.device, '.') || !number(file.inode, ' ') || !number(file.size, ' ') ||
      !number(file.modified, ' ') || text.empty()) {
    return false;
  }
  file.path = std::string(text);
  return true;
}

}  // namespace tools

#endif  // TOOLS_ARCHIVER_LINES_H_
