// The packer's run: every message of every area that was written here and not yet mailed
// goes into one mail bag in OUTBOUND, and is marked "(Mailed)" once the bag lies there whole.
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "msgbase/area_directory.h"
#include "msgbase/bag_grammar.h"
#include "msgbase/base_lock.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_side.h"
#include "msgbase/root.h"
#include "packer/packer.h"
#include "packer/zip_writer.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/exit_status.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace packer {
namespace {

constexpr char kCtrlZ = 26;
// What the packer reads of a message first, with one open: most are whole in it.
constexpr size_t kMessageStart = 1 << 14;

void Note(const std::string& line) { platform::ConsoleWriteLine(line); }

std::string ReadUserName(const PackerState& state) {
  try {
    platform::TextChannel profile;
    profile.OpenInput(RootFile(state, msgbase::kProfileFile));
    return profile.AtEnd() ? std::string() : profile.ReadLine();
  } catch (const PackFailure&) {
    return "";  // the header line stays without a name
  }
}

// mmddhhmm of the packing time; a name that OUTBOUND holds already moves on by a minute.
std::string FreeBagName(const PackerState& state) {
  for (std::time_t when = state.when;; when += 60) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[16];
    std::strftime(name, sizeof name, "%m%d%H%M", &local);
    if (!platform::FileExists(OutboundFile(state, msgbase::BagFileName(name)))) return name;
  }
}

// Reads a message; nothing (and a line that says why) when it cannot be sent.
// Of a long message from the network only the start is read: its first two lines say it
// stays.
std::optional<MessageLines> ReadOutgoing(const PackerState& state, const std::string& path) {
  MessageLines message;
  try {
    bool whole = false;
    std::string bytes = platform::ReadFileStart(path, kMessageStart, whole);
    message = SplitMessage(bytes);
    const std::vector<std::string>& start = message.lines;
    // A third line begun: the second is whole.
    const bool stays = start.size() > 2 && (msgbase::IsKilled(start[0]) ||
                                            start[1].find(msgbase::kMailed) != std::string::npos);
    if (!whole && !stays) {
      bytes = platform::ReadWholeFile(path);
      message = SplitMessage(bytes);
    }
    message.bytes = std::move(bytes);
  } catch (const PackFailure& failure) {
    Note(Shown(state, path) + ": " + ErrorText(failure.code) + ", not packed");
    return std::nullopt;
  }
  const std::vector<std::string>& lines = message.lines;
  if (!lines.empty() && msgbase::IsKilled(lines[0])) return std::nullopt;
  if (lines.size() < 2) {
    Note(Shown(state, path) + ": fewer than two lines, not packed");
    return std::nullopt;
  }
  if (lines[1].find(msgbase::kMailed) != std::string::npos) return std::nullopt;
  // The receiving side starts a message only at a number line.
  if (msgbase::KindOfBagLine(lines[1]) != msgbase::BagLine::kNumber) {
    Note(Shown(state, path) + ": line 2 is no \"" + std::string(msgbase::kNumberLine) +
         "\" line, not packed");
    return std::nullopt;
  }
  return message;
}

// One line of the area directory as the packer takes it.
struct Area {
  int line_number = 0;
  std::string folder;
  std::string name;  // as the receiving side will match it: trimmed, as it trims its own
  bool trailing_blanks = false;
  bool repeated_name = false;
};

std::string AreaLineText(const Area& area) {
  return "Area line " + std::to_string(area.line_number) + " of " + msgbase::kAreaDirectoryFile;
}

// False (and a line that says why) for an area line whose mail cannot be sent.
bool TakeArea(std::string_view line, const msgbase::AreaLine& split, Area* area) {
  if (line.starts_with(' ')) {
    Note(AreaLineText(*area) + " begins with a blank, so its folder is unclear: not packed");
    return false;
  }
  area->folder = split.folder;
  area->name = split.name;
  if (area->name.empty()) {
    Note(AreaLineText(*area) + " names no area: not packed");
    return false;
  }
  area->trailing_blanks = platform::TrimLeft(line.substr(line.find(' ') + 1)) != area->name;
  return true;
}

// The receiving side matches the bag's area name exactly against its own trimmed names.
void NoteNameAsSent(const Area& area) {
  if (area.trailing_blanks) {
    Note(AreaLineText(area) + " ends in blanks; the bag names the area \"" + area.name +
         "\" without them");
  }
  if (area.repeated_name) {
    Note(AreaLineText(area) + " repeats the name \"" + area.name +
         "\": the receiving side files this mail in the first area of that name");
  }
}

void PackArea(PackerState& state, const Area& area) {
  const std::string folder_path = msgbase::AreaFolderPath(state.root, area.folder);
  if (!platform::FolderExists(folder_path)) {
    Note("Area " + area.name + ": there is no folder " + Shown(state, folder_path) +
         ", not packed");
    return;
  }
  state.step = "packing the area " + area.name;
  const int count = static_cast<int>(msgbase::CountListing(state.root, area.folder));
  // The mail of an area that files a board's conference goes into the board's REP.
  const msgbase::QwkConferenceEntry* conference = ConferenceOfArea(state, area.folder);
  // Nothing of the run makes a side file: an area without one keeps without.
  state.area_has_side = platform::NameExists(msgbase::QwkSidePath(state.root, area.folder));
  int packed = 0;
  for (int n = 1; n <= count; ++n) {
    const std::string path = msgbase::MessagePath(state.root, area.folder, static_cast<float>(n));
    const std::optional<MessageLines> message = ReadOutgoing(state, path);
    if (!message) continue;
    if (conference != nullptr) {
      if (!PackRepMessage(state, *conference, area.folder, *message)) break;
    } else {
      if (packed == 0) WriteAreaHeader(state, area.name);
      WriteMessage(state, message->lines);
    }
    RecordMessage(state, area.folder, n, *message);
    ++packed;
  }
  if (packed == 0) return;
  if (conference != nullptr) {
    Note("Packing " + area.name + ": " + std::to_string(packed) + " for " + conference->board);
    return;
  }
  NoteNameAsSent(area);
  Note("Packing " + area.name + ": " + std::to_string(packed));
  state.messages += packed;
  ++state.areas;
}

// Areas in the order of the area directory; a folder listed twice is packed once.
void PackAreas(PackerState& state) {
  state.step = "reading the conference map " + std::string(msgbase::kQwkMapFile);
  LoadBoards(state);
  state.step = std::string("reading the area directory ") + msgbase::kAreaDirectoryFile;
  platform::TextChannel directory;
  directory.OpenInput(msgbase::AreaDirectoryPath(state.root));
  std::set<std::string> folders;
  std::set<std::string> names;
  int line_number = 0;
  msgbase::ReadAreas(directory, msgbase::kPackerAreas,
                     [&](std::string_view line, const msgbase::AreaLine& split) {
                       Area area;
                       area.line_number = ++line_number;
                       if (!TakeArea(line, split, &area)) return;
                       if (!folders.insert(platform::Upper(area.folder)).second) return;
                       area.repeated_name = !names.insert(area.name).second;
                       PackArea(state, area);
                     });
  WriteNotes(state);
  PackCommands(state);
}

// The bag is written whole and synced under its scratch name, the record sealed, and only
// then the bag gets its name: from that rename on, its messages count as sent.
void SealBag(PackerState& state) {
  state.step = "writing the bag text " + std::string(kBodyScratch);
  state.body.Close();
  if (state.messages > 0) {
    state.step = "writing the mail bag " + Shown(state, OutboundFile(state, kBagScratch));
    WriteZipOfOneMember(OutboundFile(state, kBagScratch), msgbase::BagTextName(state.bag),
                        state.when, BagHeader(state), RootFile(state, kBodyScratch));
  }
  WriteReps(state);
  // The scratch names last before the record is sealed: a sealed record whose scratch bag is
  // gone says the bag went out.
  platform::SyncFolder(OutboundFile(state, ""));
  state.step = "writing the commit record " + std::string(kRecordName);
  SealRecord(state);
  if (state.messages > 0) {
    state.step =
        "naming the mail bag " + Shown(state, OutboundFile(state, msgbase::BagFileName(state.bag)));
    platform::RenameFile(OutboundFile(state, kBagScratch),
                         OutboundFile(state, msgbase::BagFileName(state.bag)));
    state.record_must_stay = true;
  }
  NameReps(state);
  platform::SyncFolder(OutboundFile(state, ""));
  platform::DeleteFile(RootFile(state, kBodyScratch));
}

void Report(const PackerState& state) {
  ReportReps(state);
  if (state.messages == 0) {
    if (RepMessages(state) == 0) Note("No new mail to pack");
    return;
  }
  Note("Mail bag " + msgbase::InFolder(kOutbound, msgbase::BagFileName(state.bag)) + ": " +
       std::to_string(state.messages) + (state.messages == 1 ? " message in " : " messages in ") +
       std::to_string(state.areas) + (state.areas == 1 ? " area" : " areas"));
}

// What a failed run leaves: before the bag has its name, nothing (the mail is packed again
// next time); after it, the record, so the next run finishes the marking.
void CleanUpAfterFailure(PackerState& state) {
  state.body = platform::TextChannel();
  try {
    state.record.Close();
  } catch (const PackFailure&) {
    // the record is read back as untrusted input: a cut line is dropped
  }
  if (state.record_must_stay) return;
  RemoveRepScratches(state);
  try {
    RemoveMarkedCopies(state);
  } catch (const PackFailure&) {
    // the next start removes them
  }
  for (const std::string& path : {RootFile(state, kRecordName), RootFile(state, kBodyScratch),
                                  OutboundFile(state, kBagScratch)}) {
    try {
      if (platform::FileExists(path)) platform::DeleteFile(path);
    } catch (const PackFailure&) {
      // the next start removes it
    }
  }
}

int Run(PackerState& state) {
  state.step = "opening the message base " + state.root;
  platform::ChangeDirectory(state.root);  // the listings of the areas are made here
  platform::ChooseSyncing(state.root);
  const std::string outbound = OutboundFile(state, "");
  if (!platform::FolderExists(outbound)) platform::MakeDirectory(outbound);
  state.step = "finishing a run that was cut short";
  if (!RecoverInterruptedRun(state)) return platform::kExitFailed;
  state.user = ReadUserName(state);
  state.when = std::time(nullptr);
  state.bag = FreeBagName(state);
  state.step = "writing the commit record " + std::string(kRecordName);
  OpenRecord(state);
  state.step = "writing the bag text " + std::string(kBodyScratch);
  state.body.OpenOutput(RootFile(state, kBodyScratch));
  PackAreas(state);
  if (state.messages == 0 && RepMessages(state) == 0) {
    state.body.Close();
    state.record.Close();
    platform::DeleteFile(RootFile(state, kBodyScratch));
    RemoveMarkedCopies(state);
    DropRecord(state);
  } else {
    SealBag(state);
    state.step =
        "marking the mail of " + Shown(state, OutboundFile(state, msgbase::BagFileName(state.bag)));
    MarkRecorded(state, true);
  }
  Report(state);
  return platform::kExitDone;
}

}  // namespace

MessageLines SplitMessage(std::string_view bytes) {
  MessageLines message;
  size_t pos = 0;
  // The line ends found byte by byte: a search for any of three bytes is one search of
  // the three for every byte of the message.
  const auto ends_line = [](char c) { return c == '\r' || c == '\n' || c == kCtrlZ; };
  while (pos < bytes.size() && bytes[pos] != kCtrlZ) {
    size_t end = pos;
    while (end < bytes.size() && !ends_line(bytes[end])) ++end;
    message.lines.emplace_back(bytes.substr(pos, end - pos));
    if (message.lines.size() == 2) message.second_line_end = end;
    pos = end;
    if (pos < bytes.size() && bytes[pos] != kCtrlZ) {
      if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
      ++pos;
    }
  }
  return message;
}

std::string RootFile(const PackerState& state, std::string_view name) {
  return msgbase::RootPath(state.root, name);
}

std::string OutboundFile(const PackerState& state, std::string_view name) {
  const std::string folder = RootFile(state, kOutbound);
  return name.empty() ? folder : msgbase::InFolder(folder, name);
}

std::string Shown(const PackerState& state, std::string_view dos_path) {
  const std::string prefix = state.root + "\\";
  return dos_path.starts_with(prefix) ? std::string(dos_path.substr(prefix.size()))
                                      : std::string(dos_path);
}

std::string ErrorText(int code) {
  return "error " + std::to_string(code) + " (" + platform::ErrorName(code) + ")";
}

int Pack() {
  platform::ScopedErrorHandler handler([](int code) { throw PackFailure{code}; });
  const std::optional<std::string> root = msgbase::FindRootByName();
  if (!root) {
    Note(msgbase::kRootNotSet);
    return platform::kExitFailed;
  }
  Note(kBanner);
  if (const msgbase::BaseCheck check = msgbase::CheckBase(*root);
      check != msgbase::BaseCheck::kBase) {
    Note(msgbase::NotABaseLine(*root, check));
    return platform::kExitFailed;
  }
  msgbase::BaseLock lock;
  if (const msgbase::LockTry taken = lock.TryTake(*root); !taken.held) {
    if (taken.error != 0) {
      Note("Nothing packed: " + taken.problem + " (" + ErrorText(taken.error) + ")");
      return platform::kExitFailed;
    }
    Note("The message base is busy: another program is writing it. Nothing packed; try later.");
    return platform::kExitBaseBusy;
  }
  PackerState state;
  state.root = *root;
  try {
    return Run(state);
  } catch (const PackFailure& failure) {
    CleanUpAfterFailure(state);
    Note("Packing failed: " + ErrorText(failure.code) + " while " + state.step +
         (state.record_must_stay ? "; the bag went out and the next run marks its mail"
                                 : "; nothing was marked, the next run packs the mail again"));
    return platform::kExitFailed;
  }
}

}  // namespace packer
