// Commands E, R and M: a new message, a reply that starts as a quoted copy of the current
// message, and a rewrite of the user's own message, each edited in the user's editor. In a
// board's area on a UTF-8 terminal a message keeps every character typed: it is UTF-8 when
// it needs to be, and a reply to a UTF-8 message always is.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"
#include "msgbase/ctrl_a.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_side.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"
#include "reader/work_file_charset.h"

namespace reader {
namespace {

using msgbase::kFromLabel;
using msgbase::kSubjectLabel;
using msgbase::kToLabel;

std::string WorkFile(const ReaderState& state) { return state.root + "\\MSGTEMP$"; }

// The menu's notice after E or R when the editor left no work file (and the user went on
// past the file-not-found prompt that names the message it would have been).
constexpr char kNothingToDeliver[] = "Nothing to deliver: the editor left no text";

// Row 1 of every compose screen: the current area by number and name.
void WriteStatusLine(ReaderState& state) {
  platform::ConsoleWrite(std::string(kGreen) + "Current Message Base:");
  platform::ConsoleWrite(kYellow);
  platform::ConsoleWriteLine(msgbase::NumberText(state.current_area) + " " + ": " +
                             CurrentAreaName(state));
}

// Rows 1 to 5 of enter and modify, with the addressee and subject typed at column 10. Empty
// when either answer is empty.
struct Addressing {
  std::string to;
  std::string subject;
  std::string to_utf8;  // the same as typed, in UTF-8
  std::string subject_utf8;
};
bool AskAddressing(ReaderState& state, Addressing& typed) {
  WriteStatusLine(state);
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine(kFromLabel + state.user_name);
  platform::ConsoleWrite(kToLabel);
  platform::Locate(4, 10);
  typed.to = platform::LineInput(platform::AfterEnter::kNewLine);
  typed.to_utf8 = platform::LastLineTyped();
  if (typed.to.empty()) return false;
  platform::ConsoleWrite(kSubjectLabel);
  platform::Locate(5, 10);
  typed.subject = platform::LineInput(platform::AfterEnter::kNewLine);
  typed.subject_utf8 = platform::LastLineTyped();
  return !typed.subject.empty();
}

void CopyLines(platform::TextChannel& from, platform::TextChannel& to) {
  while (!from.AtEnd()) to.WriteLine(from.ReadLine());
}

// The profile's texts are code page 437: a UTF-8 message gets them in UTF-8.
std::string InText(const std::string& cp437, bool utf8) {
  int replaced = 0;
  return utf8 ? Cp437ToCharset(cp437, "UTF-8", replaced) : cp437;
}

// Writes the next message of the area from the lines ahead of the body (To and Subject
// first), the work file and the closing lines, then deletes the work file and counts the
// message. The file gets its name only when whole, and never over a file; the side entry,
// when it says something (private, the board's number of the answered message, UTF-8), is on
// the disk for the file's key before the file has its name. A UTF-8 message (`side.utf8`)
// gets the profile's texts in UTF-8. When the work file is gone the user has seen the
// file-not-found prompt; going on, nothing is written and the answer is false.
bool DeliverNewMessage(ReaderState& state, const std::vector<std::string>& head,
                       const char* tagline, const msgbase::QwkSideEntry& side = {}) {
  SetFileSlot(NextMessagePath(state, CurrentFolder(state), state.message_count));
  const float number = state.message_count + 1;
  platform::TextChannel work;
  work.OpenInput(WorkFile(state));
  if (!work.IsOpen()) return false;
  platform::TextChannel message;
  message.OpenNew(FileSlot());
  const std::string number_line = msgbase::NumberLine(number, msgbase::DateAndTimeNow());
  const std::string from_line = kFromLabel + InText(state.user_name, side.utf8);
  message.WriteLine("");
  message.WriteLine(number_line);
  message.WriteLine(from_line);
  for (const std::string& line : head) message.WriteLine(line);
  CopyLines(work, message);
  std::vector<std::string> closing = msgbase::ClosingLines(state.signature, tagline);
  const std::string own_tagline = RandomTagline(state);
  if (!own_tagline.empty()) closing.insert(closing.end() - 1, own_tagline);
  for (const std::string& line : closing) message.WriteLine(InText(line, side.utf8));
  work.Close();
  if (side.is_private || side.reply_to != 0 || side.utf8) {
    msgbase::AppendQwkSide(
        state.root, CurrentFolder(state),
        {msgbase::QwkSideLine(msgbase::QwkSideKey(number_line, from_line, head[0], head[1]),
                              side)});
  }
  message.Close();
  platform::DeleteFile(WorkFile(state));
  state.message_count += 1;
  return true;
}

// Opens the current message and reads its five header lines. False, with nothing read, when
// the file was missing and the user went on past the file-not-found prompt.
bool ReadHeader(ReaderState& state, platform::TextChannel& file, std::string (&header)[6]) {
  OpenNamed(file, msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state)));
  if (!file.IsOpen()) return false;
  for (int slot = 0; slot < 5; ++slot) header[slot] = file.ReadLine();
  return true;
}

// True when the editor left the work file without a character but blanks and line ends: the
// user emptied the reply to drop it. A file that is missing is not empty: delivering it shows
// the file-not-found prompt.
bool CameBackEmpty(const ReaderState& state) {
  if (!platform::FileExists(WorkFile(state))) return false;
  bool empty = true;
  bool ended = false;  // at the first Ctrl-Z
  platform::ReadBlocks(WorkFile(state), [&empty, &ended](std::string_view block) {
    for (const char c : block) {
      ended = ended || c == '\x1a';
      if (!ended && c != ' ' && c != '\r' && c != '\n' && c != '\t') empty = false;
    }
  });
  return empty;
}

// The root's name for a copy kept at `stamp`, with `ending`.
std::string KeptWorkPath(const ReaderState& state, const std::string& stamp, const char* ending) {
  return msgbase::RootPath(state.root, msgbase::kKeptWorkPrefix + stamp + ending);
}

}  // namespace

void KeepUnfinishedWork(const ReaderState& state) {
  if (!state.composing || !platform::FileExists(WorkFile(state))) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &local);
  // A copy never takes a name that is there, kept or named.
  std::string stamp = date;
  for (int n = 2; platform::FileExists(KeptWorkPath(state, stamp, msgbase::kKeptWorkNew)) ||
                  platform::FileExists(KeptWorkPath(state, stamp, msgbase::kKeptWorkShown));
       ++n) {
    stamp = platform::Concat(date, "-", std::to_string(n));
  }
  const std::string kept = KeptWorkPath(state, stamp, msgbase::kKeptWorkNew);
  platform::TextChannel work;
  work.OpenInput(WorkFile(state));
  if (!work.IsOpen()) return;
  platform::TextChannel copy;
  copy.OpenNew(kept);
  CopyLines(work, copy);
  work.Close();
  copy.Close();
  platform::SyncFile(kept);
}

void NameKeptWork(ReaderState& state) {
  const std::string prefix = msgbase::kKeptWorkPrefix;
  const std::string ending = msgbase::kKeptWorkNew;
  for (const std::string& name : platform::FilesIn(state.root)) {
    if (!name.starts_with(prefix) || !name.ends_with(ending)) continue;
    const std::string stamp =
        name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
    const std::string named = KeptWorkPath(state, stamp, msgbase::kKeptWorkShown);
    SetFileSlot(msgbase::RootPath(state.root, name));
    platform::RenameFile(FileSlot(), named);
    if (platform::FileExists(named)) {
      state.notice = "The unfinished message of the last run is in " + platform::HostPath(named);
    }
  }
}

void Enter(ReaderState& state) {
  platform::ClearScreen();
  SetFileSlot(msgbase::MessagePath(state.root, CurrentFolder(state), state.message_count + 1));
  Addressing typed;
  if (!AskAddressing(state, typed)) return;

  const bool utf8 = RunEditor(state, WorkFile(state), WorkText::kCp437,
                              IsBoardFolder(state, CurrentFolder(state)));
  platform::ConsoleWrite("Do you wish to deliver this message <Y/n>");
  const std::string key = platform::WaitKey();
  platform::ConsoleWriteLine(key);
  if (platform::Upper(key) == "N") {
    platform::DeleteFile(WorkFile(state));
    return;
  }
  // A board takes a letter as private mail, for its addressee alone.
  msgbase::QwkSideEntry side;
  side.utf8 = utf8;
  if (IsBoardFolder(state, CurrentFolder(state))) {
    platform::ConsoleWrite("Make letter private? <y/N>");
    const std::string answer = platform::WaitKey();
    platform::ConsoleWriteLine(answer);
    side.is_private = platform::Upper(answer) == "Y";
  }
  if (!DeliverNewMessage(state,
                         {kToLabel + (utf8 ? typed.to_utf8 : typed.to),
                          kSubjectLabel + (utf8 ? typed.subject_utf8 : typed.subject), ""},
                         msgbase::kEnterTagline, side)) {
    state.notice = kNothingToDeliver;
  }
}

void Reply(ReaderState& state) {
  platform::ClearScreen();
  if (Mark(state) == 0) return;

  // The screen shows the header as it is read, the number line in its shown form.
  const std::string path = msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
  platform::TextChannel current;
  OpenNamed(current, path);
  if (!current.IsOpen()) return;  // missing, and the user went on: nothing to answer
  const MessageText kind = TextOfMessage(state, CurrentFolder(state), path);
  WriteStatusLine(state);
  std::string header[6];
  std::string stored[6];
  for (int slot = 0; slot < 5; ++slot) {
    header[slot] = stored[slot] = current.ReadLine();
    if (slot == 1) header[slot] = msgbase::ShownNumberLine(Mark(state), header[slot]);
    // Shown as it is, no sequence obeyed.
    platform::ConsoleWriteText(header[slot],
                               kind.utf8 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437);
    platform::ConsoleWriteLine("");
  }
  const std::string recipient = msgbase::ReplyRecipient(
      header[2], header[3], OwnNameFor(state, BoardUserName(state), header[2]));
  const std::string prefix = msgbase::QuotePrefix(recipient, kind.utf8);
  const std::string date = msgbase::MessageDate(header[1]);

  platform::ConsoleWriteLine("");
  platform::ConsoleWrite("Reply to this message [Y/n]?");
  if (platform::Upper(platform::WaitKey()) == "N") return;
  // In a board's area the reply is as boards expect it: one "Re: " before the subject, the
  // quote wrapped at words within the row.
  const BoardReply board = BoardReplyOf(state, stored);
  if (board.entry.is_private) {
    platform::ConsoleWriteLine("");
    platform::ConsoleWriteLine("This reply is private");
  }

  platform::TextChannel work;
  work.OpenOutput(WorkFile(state));
  current.ReadLine();  // the blank line behind the header
  // A board's message is quoted as it is read: without its Ctrl-A codes.
  msgbase::CtrlAState codes;
  while (!current.AtEnd() && !codes.ended) {
    std::string line = current.ReadLine();
    if (kind.board) line = msgbase::StripCtrlA(line, codes);
    for (const std::string& quoted : board.board ? msgbase::BoardQuoteLine(line, prefix, kind.utf8)
                                                 : msgbase::QuoteLine(line, prefix, kind.utf8)) {
      work.WriteLine(quoted);
    }
  }
  work.Close();
  // A reply to a UTF-8 message is UTF-8; it falls back to code page 437 only where the
  // terminal is not UTF-8, and its header lines with it.
  const bool utf8 =
      RunEditor(state, WorkFile(state), kind.utf8 ? WorkText::kUtf8 : WorkText::kCp437, kind.board);
  const auto in_reply = [utf8](const std::string& line) {
    return utf8 ? line : platform::Utf8ToCp437(line).text;
  };
  current.Close();
  if (CameBackEmpty(state)) {
    platform::DeleteFile(WorkFile(state));
    platform::ConsoleWriteLine("");
    platform::ConsoleWrite("The reply came back empty from the editor: nothing was filed. " +
                           std::string("Press any key to continue.."));
    platform::WaitKey();
    return;
  }

  std::vector<std::string> head = {kToLabel + recipient,
                                   board.board ? msgbase::BoardReplySubjectLine(header[4])
                                               : msgbase::ReplySubjectLine(header[4]),
                                   "", msgbase::AttributionLine(date, recipient), ""};
  if (kind.utf8) {
    for (std::string& line : head) line = in_reply(line);
  }
  msgbase::QwkSideEntry side = board.entry;
  side.utf8 = utf8;
  if (!DeliverNewMessage(state, head, msgbase::kReplyTagline, side)) {
    state.notice = kNothingToDeliver;
  }
}

void Modify(ReaderState& state) {
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  if (Mark(state) == 0) return;

  platform::TextChannel current;
  std::string header[6];
  if (!ReadHeader(state, current, header)) return;  // missing: nothing to rewrite
  const std::string old_key = msgbase::QwkSideKey(header[1], header[2], header[3], header[4]);
  if (!IsOwnName(state, BoardUserName(state), msgbase::FieldOf(header[2]))) return;
  const MessageText kind =
      TextOfMessage(state, CurrentFolder(state),
                    msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state)));
  Addressing typed;
  if (!AskAddressing(state, typed)) return;

  platform::TextChannel work;
  work.OpenOutput(WorkFile(state));
  CopyLines(current, work);
  current.Close();
  work.Close();
  const bool utf8 =
      RunEditor(state, WorkFile(state), kind.utf8 ? WorkText::kUtf8 : WorkText::kCp437, kind.board);
  if (kind.utf8 && !utf8) header[2] = platform::Utf8ToCp437(header[2]).text;

  // The old file stays whole until the new one is: it is written in a scratch file of the
  // root, where no count sees it, and renamed over it. When the work file is gone, the user has
  // seen the file-not-found prompt and the message stays as it was.
  const std::string path = msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
  SetFileSlot(path);
  work.OpenInput(WorkFile(state));
  if (!work.IsOpen()) return;
  const msgbase::FolderChange change = BeforeFolderChange(state, msgbase::FolderChange::kRewritten);
  platform::TextChannel message;
  message.OpenReplacing(FileSlot(), ScratchPath(state, msgbase::kRewriteScratch));
  const std::string from_line = utf8 && !kind.utf8 ? InText(header[2], true) : header[2];
  const std::string to_line = kToLabel + (utf8 ? typed.to_utf8 : typed.to);
  const std::string subject_line = kSubjectLabel + (utf8 ? typed.subject_utf8 : typed.subject);
  message.WriteLine("");
  message.WriteLine(header[1]);
  message.WriteLine(from_line);
  message.WriteLine(to_line);
  message.WriteLine(subject_line);
  CopyLines(work, message);
  work.Close();
  // The side file's key is a hash of the lines rewritten here: the message's entry goes
  // under its new key before the file is replaced, so the board flags are never lost; it
  // says whether the text is UTF-8 now.
  msgbase::CarryQwkSide(state.root, CurrentFolder(state), old_key, CurrentFolder(state),
                        msgbase::QwkSideKey(header[1], from_line, to_line, subject_line),
                        kind.board ? std::optional<bool>(utf8) : std::nullopt);
  message.Close();
  platform::DeleteFile(WorkFile(state));
  FollowInPersonalIndex(state, change);
}

}  // namespace reader
