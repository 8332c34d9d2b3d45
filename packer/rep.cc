// The boards' reply packets. A message of an area that files a board's conference goes into
// that board's REP: a header block with the conference number, the date and time of its
// number line, To, the user's name as the board knows it, Subject, the private flag and the
// number of the message it answers (from the area's side file), then its text; beside the
// .MSG, once a message needs it, HEADERS.DAT with a section for every message. A REP still
// waiting in OUTBOUND from an earlier run is written anew with its messages first, as a
// board takes one REP per upload. The REPs get their names with the bag, under the same
// commit record: the first output to get its name (the bag, or the first REP when there is
// no bag) is the commit, and a later run gives the others their names.
#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "msgbase/base_names.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_commands.h"
#include "msgbase/qwk_format.h"
#include "msgbase/qwk_headers.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_side.h"
#include "packer/packer.h"
#include "packer/zip_reader.h"
#include "packer/zip_writer.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"

namespace packer {
namespace {

constexpr std::string_view kRepLabel = "Rep: ";
constexpr std::string_view kCommandLabel = "Cmd: ";
constexpr char kToDoorFile[] = "TODOOR.EXT";
constexpr size_t kMostBoards = 100;

void Note(const std::string& line) { platform::ConsoleWriteLine(line); }

std::string RepName(const RepBoard& board) { return msgbase::RepFileName(board.id); }

// The scratch name of the k-th REP in OUTBOUND: the bag's when the run has no bag, so that
// the first name given is always the one the record's recovery looks for.
std::string RepScratch(const PackerState& state, size_t k) {
  return k == 0 && state.messages == 0 ? std::string(kBagScratch)
                                       : msgbase::PackerRepScratchName(msgbase::kPackerRepStem, k);
}

// What the REP waiting in OUTBOUND holds besides its .MSG.
struct WaitingRep {
  bool had_headers = false;
  long long size = 0;  // of its .MSG
  std::string todoor;  // its TODOOR.EXT, sent again with the REP
};

// Copies the .MSG of the REP waiting in OUTBOUND to `to`, and its HEADERS.DAT, when it has
// one, to `headers_to`; false, with why, when the archive cannot be read, holds no
// <id>.MSG, or a TODOOR.EXT longer than a line for every conference.
bool CopyWaitingRep(const std::string& rep, const std::string& id, const std::string& to,
                    const std::string& headers_to, WaitingRep& waiting, std::string& why) {
  constexpr std::size_t kMostToDoorBytes = 1 << 20;
  waiting = WaitingRep();
  const std::string msg_name = id + ".MSG";
  std::vector<ZipMemberCopy> members = {
      {.name = msg_name, .to_dos_path = to},
      {.name = msgbase::kQwkHeadersFile, .to_dos_path = headers_to},
      {.name = kToDoorFile, .bytes = &waiting.todoor, .most_bytes = kMostToDoorBytes},
  };
  if (!CopyZipMembers(rep, members, why)) return false;
  if (!members[0].found) {
    why = "it holds no " + msg_name;
    return false;
  }
  waiting.had_headers = members[1].found;
  waiting.size = platform::FileSize(to);
  return true;
}

// Counts the messages of the waiting .MSG and writes the section of each into the board's
// HEADERS.DAT: the waiting REP's own when it had one for the message, else one that names
// the message's conference; false, with why, for a .MSG the layout's reader refuses.
bool WaitingSections(const std::string& msg, const std::string& old_headers, bool had_headers,
                     long long size, RepBoard& board, std::string& why) {
  msgbase::QwkMessageReader reader;
  if (!reader.Open(msg)) return false;
  msgbase::QwkHeadersFile headers;
  if (had_headers && !headers.Open(old_headers, size)) return false;
  msgbase::QwkMessage message;
  for (board.waiting = 0;; ++board.waiting) {
    const long long offset = reader.offset();
    const msgbase::QwkMessageReader::Step step = reader.Next(message, why, false);
    if (step == msgbase::QwkMessageReader::Step::kEnd) return true;
    if (step == msgbase::QwkMessageReader::Step::kBad) return false;
    msgbase::QwkHeaderFields fields;
    if (!had_headers || !headers.Find(offset, fields)) {
      fields.has_conference = true;
      fields.conference = static_cast<std::uint16_t>(message.header.number);
    }
    board.headers_channel.Write(msgbase::WriteQwkHeadersSection(offset, fields));
  }
}

// The board's REP being built, begun on its first message; nullptr for a board whose mail
// cannot go this run.
RepBoard* BoardOf(PackerState& state, const std::string& id) {
  for (RepBoard& board : state.reps.boards) {
    if (board.id == id) return board.blocked ? nullptr : &board;
  }
  RepBoard& board = state.reps.boards.emplace_back();
  const size_t k = state.reps.boards.size() - 1;
  board.id = id;
  // Each REP of a run has scratch files numbered 00 to 99: a further board waits a run.
  if (k >= kMostBoards) {
    Note("More than " + std::to_string(kMostBoards) + " boards have new mail: the mail of " + id +
         " waits for the next run");
    board.blocked = true;
    return nullptr;
  }
  const msgbase::QwkBoardEntry* entry = msgbase::FindQwkBoard(state.reps.map, id);
  board.user_name = entry != nullptr && !entry->user_name.empty() ? entry->user_name : state.user;
  board.body = RootFile(state, msgbase::PackerRepScratchName(msgbase::kPackerRepTextStem, k));
  board.headers = RootFile(state, msgbase::PackerRepScratchName(msgbase::kPackerRepHeadersStem, k));
  state.step = "writing the reply packet headers " + Shown(state, board.headers);
  board.headers_channel.OpenOutput(board.headers);
  const std::string waiting = OutboundFile(state, RepName(board));
  const std::string old =
      RootFile(state, msgbase::PackerRepScratchName(msgbase::kPackerWaitingTextStem, k));
  const std::string old_headers =
      RootFile(state, msgbase::PackerRepScratchName(msgbase::kPackerWaitingHeadersStem, k));
  bool have_old = false;
  if (platform::FileExists(waiting)) {
    state.step = "reading the waiting " + Shown(state, waiting);
    std::string why;
    WaitingRep was;
    const bool read = CopyWaitingRep(waiting, id, old, old_headers, was, why) &&
                      WaitingSections(old, old_headers, was.had_headers, was.size, board, why);
    if (platform::FileExists(old_headers)) platform::DeleteFile(old_headers);
    if (!read) {
      Note(Shown(state, waiting) + " cannot be read (" + why + "): the new mail of " + id +
           " stays until it is uploaded or removed");
      if (platform::FileExists(old)) platform::DeleteFile(old);
      board.headers_channel.Close();
      platform::DeleteFile(board.headers);
      board.blocked = true;
      return nullptr;
    }
    board.needs_headers = was.had_headers;
    board.offset = was.size;
    board.todoor = std::move(was.todoor);
    // The lines sent now begin lines of their own.
    if (!board.todoor.empty() && board.todoor.back() != '\n') board.todoor += "\r\n";
    have_old = true;
  }
  state.step = "writing the reply packet text " + Shown(state, board.body);
  board.channel.OpenOutput(board.body);
  if (have_old) {
    platform::ReadBlocks(old, [&board](std::string_view bytes) { board.channel.Write(bytes); });
    platform::DeleteFile(old);
  } else {
    std::string block0 = id;
    block0.resize(msgbase::kQwkBlock, ' ');
    board.channel.Write(block0);
    board.offset = msgbase::kQwkBlock;
  }
  return &board;
}

// True when every field and line is UTF-8: a text the side file marks UTF-8 that is not is
// sent as the bytes it is, as code page 437.
bool AllUtf8(const msgbase::QwkMessage& message) {
  if (!platform::IsValidUtf8(message.to) || !platform::IsValidUtf8(message.subject)) return false;
  for (const std::string& line : message.lines) {
    if (!platform::IsValidUtf8(line)) return false;
  }
  return true;
}

// The date and time of a number line; the epoch's where it holds none of their form.
void DateAndTimeOf(const std::string& number_line, msgbase::QwkHeader& header) {
  const std::string date = msgbase::DateOrEmpty(number_line);
  if (date.size() == 8) header.date = date;
  const std::string time = msgbase::TimeOrEmpty(number_line);
  if (!time.empty()) header.time = time;
}

// The message into the board's .MSG, and its section into the board's HEADERS.DAT.
void WriteRepMessage(PackerState& state, RepBoard& board, const msgbase::QwkMessage& message,
                     const msgbase::QwkHeaderFields& fields) {
  state.step = "writing the reply packet headers " + Shown(state, board.headers);
  board.headers_channel.Write(msgbase::WriteQwkHeadersSection(board.offset, fields));
  const std::string bytes =
      msgbase::WriteQwkMessage(message, {.utf8 = fields.utf8, .from_line = false});
  state.step = "writing the reply packet text " + Shown(state, board.body);
  board.channel.Write(bytes);
  board.offset += static_cast<long long>(bytes.size());
}

bool Waiting(const msgbase::QwkCommand& command) {
  return command.kind != msgbase::QwkCommandKind::kDropped;
}

const char* WordOf(const msgbase::QwkCommand& command) {
  return command.kind == msgbase::QwkCommandKind::kAdd ? "ADD" : "DROP";
}

// The board's waiting commands into its REP; the form comes from its last packet: with
// TOREADER.EXT a TODOOR.EXT line each, else, where DOOR.ID named a control name taking ADD
// and DROP, a message to it in the conference with the command as its subject.
void PackBoardCommands(PackerState& state, const std::string& id) {
  state.step =
      "reading the conference commands " + Shown(state, msgbase::QwkCommandsPath(state.root, id));
  std::vector<msgbase::QwkCommand> commands = msgbase::LoadQwkCommands(state.root, id);
  std::erase_if(commands, [](const msgbase::QwkCommand& command) { return !Waiting(command); });
  if (commands.empty()) return;
  const msgbase::QwkPacketFacts facts = msgbase::LoadQwkPacketFacts(state.root, id);
  const bool by_message = !facts.control_name.empty() && facts.control_add && facts.control_drop;
  if (!facts.to_reader && !by_message) {
    Note("The conference commands for " + id +
         " wait: its last packet had no TOREADER.EXT and no DOOR.ID control name that takes "
         "ADD and DROP");
    return;
  }
  RepBoard* board = BoardOf(state, id);
  if (board == nullptr) return;
  for (const msgbase::QwkCommand& command : commands) {
    if (facts.to_reader) {
      board->todoor += "AREA " + std::to_string(command.conference) +
                       (command.kind == msgbase::QwkCommandKind::kAdd ? " a" : " D") + "\r\n";
    } else {
      msgbase::QwkMessage out;
      out.header.number = command.conference;
      out.header.conference = command.conference;
      out.header.logical =
          static_cast<std::uint16_t>(board->waiting + board->messages + board->commands + 1);
      char when[16];
      std::strftime(when, sizeof when, "%m-%d-%y%H:%M", std::localtime(&state.when));
      out.header.date = std::string(when, 8);
      out.header.time = std::string(when + 8, 5);
      out.from = board->user_name;
      out.to = facts.control_name;
      out.subject = WordOf(command);
      msgbase::QwkHeaderFields fields;
      fields.to = out.to;
      fields.subject = out.subject;
      fields.has_conference = true;
      fields.conference = command.conference;
      WriteRepMessage(state, *board, out, fields);
    }
    state.record.Note(std::string(kCommandLabel) + id + " " + WordOf(command) + " " +
                          std::to_string(command.conference),
                      false);
    ++board->commands;
  }
}

}  // namespace

void LoadBoards(PackerState& state) { state.reps.map = msgbase::LoadQwkMap(state.root); }

const msgbase::QwkConferenceEntry* ConferenceOfArea(const PackerState& state,
                                                    std::string_view folder) {
  return msgbase::FindQwkFolder(state.reps.map, folder);
}

bool PackRepMessage(PackerState& state, const msgbase::QwkConferenceEntry& conference,
                    std::string_view folder, const MessageLines& message) {
  RepBoard* board = BoardOf(state, conference.board);
  if (board == nullptr) return false;
  const std::vector<std::string>& lines = message.lines;
  auto field = [&lines](size_t k) {
    return lines.size() > k ? msgbase::FieldOrEmpty(lines[k]) : std::string();
  };
  msgbase::QwkMessage out;
  out.header.number = conference.number;
  out.header.conference = conference.number;
  out.header.logical =
      static_cast<std::uint16_t>(board->waiting + board->messages + board->commands + 1);
  DateAndTimeOf(lines[1], out.header);
  out.from = board->user_name;
  out.to = field(3);
  out.subject = field(4);
  msgbase::QwkSideEntry side{};
  if (lines.size() >= 5 && state.area_has_side &&
      msgbase::FindQwkSide(state.root, folder,
                           msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]), side)) {
    out.header.status = side.is_private ? msgbase::kQwkPrivate : msgbase::kQwkPublic;
    out.header.reply_to = side.reply_to;
  }
  // The text: every line behind the header and the blank line under it.
  for (size_t k = 6; k < lines.size(); ++k) out.lines.push_back(lines[k]);
  msgbase::QwkHeaderFields fields;
  fields.utf8 = side.utf8 && AllUtf8(out);
  fields.to = out.to;
  fields.subject = out.subject;
  fields.in_reply_to = side.in_reply_to;
  fields.has_conference = true;
  fields.conference = conference.number;
  if (fields.utf8 || out.to.size() > msgbase::kQwkNameWidth ||
      out.subject.size() > msgbase::kQwkNameWidth) {
    board->needs_headers = true;
  }
  WriteRepMessage(state, *board, out, fields);
  ++board->messages;
  return true;
}

int RepMessages(const PackerState& state) {
  int count = 0;
  for (const RepBoard& board : state.reps.boards) count += board.messages + board.commands;
  return count;
}

void PackCommands(PackerState& state) {
  std::vector<std::string> ids;
  for (const msgbase::QwkBoardEntry& board : state.reps.map.boards) {
    if (std::find(ids.begin(), ids.end(), board.id) == ids.end()) ids.push_back(board.id);
  }
  for (const std::string& id : ids) PackBoardCommands(state, id);
}

void MarkCommandsSent(PackerState& state, const std::vector<std::string>& notes) {
  std::vector<std::string> boards;
  for (const std::string& line : notes) {
    if (!line.starts_with(kCommandLabel)) continue;
    const std::string id = line.substr(kCommandLabel.size(),
                                       line.find(' ', kCommandLabel.size()) - kCommandLabel.size());
    if (msgbase::IsQwkBoardId(id) && std::find(boards.begin(), boards.end(), id) == boards.end()) {
      boards.push_back(id);
    }
  }
  for (const std::string& id : boards) {
    std::vector<msgbase::QwkCommand> commands = msgbase::LoadQwkCommands(state.root, id);
    const std::vector<msgbase::QwkCommand> before = commands;
    // The notes read back as command lines of their own: "<board> DROP 3" without the board.
    std::vector<std::string> sent;
    for (const std::string& line : notes) {
      if (line.starts_with(std::string(kCommandLabel) + id + " ")) {
        sent.push_back(line.substr(kCommandLabel.size() + id.size() + 1));
      }
    }
    for (const msgbase::QwkCommand& done : msgbase::ParseQwkCommands(sent)) {
      // A command the user changed since is not the one sent.
      if (std::find(commands.begin(), commands.end(), done) == commands.end()) continue;
      if (done.kind == msgbase::QwkCommandKind::kAdd) {
        msgbase::ClearQwkCommand(commands, done.conference);
      } else {
        msgbase::SetQwkCommand(commands, {msgbase::QwkCommandKind::kDropped, done.conference});
      }
    }
    state.step =
        "marking the conference commands " + Shown(state, msgbase::QwkCommandsPath(state.root, id));
    if (commands != before) msgbase::SaveQwkCommands(state.root, id, commands);
  }
}

void WriteReps(PackerState& state) {
  size_t k = 0;
  for (RepBoard& board : state.reps.boards) {
    if (board.blocked || board.messages + board.commands == 0) continue;
    state.step = "writing the reply packet text " + Shown(state, board.body);
    board.channel.Close();
    state.step = "writing the reply packet headers " + Shown(state, board.headers);
    board.headers_channel.Close();
    const std::string scratch = RepScratch(state, k++);
    state.step = "writing the reply packet " + Shown(state, OutboundFile(state, scratch));
    const std::string msg_name = board.id + ".MSG";
    std::vector<ZipMember> members = {{msg_name, "", board.body}};
    if (board.needs_headers) members.push_back({msgbase::kQwkHeadersFile, "", board.headers});
    if (!board.todoor.empty()) members.push_back({kToDoorFile, board.todoor, ""});
    WriteZipOfMembers(OutboundFile(state, scratch), state.when, members);
    state.record.Note(std::string(kRepLabel) + scratch + " " + RepName(board), false);
  }
}

void NameReps(PackerState& state) {
  if (RepMessages(state) == 0) return;
  size_t k = 0;
  for (RepBoard& board : state.reps.boards) {
    if (board.blocked || board.messages + board.commands == 0) continue;
    const std::string scratch = OutboundFile(state, RepScratch(state, k++));
    state.step = "naming the reply packet " + Shown(state, OutboundFile(state, RepName(board)));
    platform::ReplaceFile(scratch, OutboundFile(state, RepName(board)));
    state.record_must_stay = true;
  }
  // The caller syncs OUTBOUND.
  for (RepBoard& board : state.reps.boards) {
    for (const std::string& path : {board.body, board.headers}) {
      if (!path.empty() && platform::FileExists(path)) platform::DeleteFile(path);
    }
  }
}

void ReportReps(const PackerState& state) {
  for (const RepBoard& board : state.reps.boards) {
    if (board.blocked || board.messages + board.commands == 0) continue;
    Note("Reply packet " + std::string(kOutbound) + "\\" + RepName(board) + ": " +
         std::to_string(board.messages) + (board.messages == 1 ? " new message" : " new messages") +
         (board.commands == 0
              ? ""
              : ", " + std::to_string(board.commands) +
                    (board.commands == 1 ? " conference command" : " conference commands")) +
         (board.waiting == 0 ? "" : ", " + std::to_string(board.waiting) + " waiting before"));
  }
}

void FinishRepNames(PackerState& state, const std::vector<std::string>& notes) {
  for (const std::string& line : notes) {
    if (!line.starts_with(kRepLabel)) continue;
    const size_t blank = line.find(' ', kRepLabel.size());
    if (blank == std::string::npos) continue;
    const std::string scratch = line.substr(kRepLabel.size(), blank - kRepLabel.size());
    const std::string name = line.substr(blank + 1);
    // Names the record gives are the packer's own: a scratch of OUTBOUND and a board's REP.
    const std::string_view extension = msgbase::kRepExtension;
    if (!scratch.starts_with(msgbase::kPackerScratchPrefix) || !name.ends_with(extension) ||
        !msgbase::IsQwkBoardId(name.substr(0, name.size() - extension.size()))) {
      continue;
    }
    if (platform::FileExists(OutboundFile(state, scratch))) {
      platform::ReplaceFile(OutboundFile(state, scratch), OutboundFile(state, name));
    }
  }
  platform::SyncFolder(OutboundFile(state, ""));
}

void RemoveRepScratches(PackerState& state) {
  state.reps.boards.clear();
  for (const std::string& pattern :
       {OutboundFile(state, platform::Concat(msgbase::kPackerRepStem, "*")),
        RootFile(state, platform::Concat(msgbase::kPackerRepTextStem, "*")),
        RootFile(state, platform::Concat(msgbase::kPackerWaitingTextStem, "*")),
        RootFile(state, platform::Concat(msgbase::kPackerRepHeadersStem, "*")),
        RootFile(state, platform::Concat(msgbase::kPackerWaitingHeadersStem, "*"))}) {
    try {
      platform::DeleteMatching(pattern);
    } catch (const PackFailure&) {
      // the next start removes them
    }
  }
}

}  // namespace packer
