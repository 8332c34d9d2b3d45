// The lines the archiver writes to its standard output, which the distributor captures and
// reads. Each line is one of these prefixes followed by its text.
#ifndef TOOLS_ARCHIVER_LINES_H_
#define TOOLS_ARCHIVER_LINES_H_

namespace tools {

// One line per extracted file; the path begins at the 14th character.
inline constexpr char kExplodingLine[] = "  Exploding: ";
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
// A member that was not extracted, and why, on a line of its own.
inline constexpr char kRefusedLine[] = "PKUNZIP: refused: ";
inline constexpr char kDamagedLine[] = "PKUNZIP: damaged: ";
// An archive that was not unpacked because the disk has no room for it: a failure of this
// machine, not of the archive, which stays to be unpacked once there is room.
inline constexpr char kNoRoomLine[] = "PKUNZIP: no room: ";
// The last line of every run, written when everything before it was written: output
// without it was cut short (the archiver was ended, or its output could not be written).
inline constexpr char kFinishedLine[] = "PKUNZIP: finished: ";

}  // namespace tools

#endif  // TOOLS_ARCHIVER_LINES_H_
