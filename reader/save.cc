// Command W: the current message written to a file of the user's, in the terminal's
// character set, a board's UTF-8 message in UTF-8 (or, asked with "/437", in code page 437
// as it lies in the base, a UTF-8 message in its nearest form). "W name"
// names the file; W alone asks, with ~/ROVIK.TXT taken on Enter.
#include <cstdlib>
#include <string>

#include "msgbase/ctrl_a.h"
#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "platform/user_file.h"
#include "platform/utf8_text.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"
#include "reader/work_file_charset.h"

namespace reader {
namespace {

constexpr char kDefaultName[] = "ROVIK.TXT";
constexpr char kCodePageSwitch[] = "/437";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home : "/";
}

// A name without a folder, and one that begins with "~/", lie in the home folder. The name
// was typed, so its characters come in code page 437: the file system has them in the
// terminal's character set.
std::string HostPathOf(const std::string& typed) {
  const std::string charset = TerminalCharset();
  int replaced = 0;
  const std::string name = charset.empty() ? typed : Cp437ToCharset(typed, charset, replaced);
  if (name.starts_with("~/")) return HomeFolder() + name.substr(1);
  if (name.find('/') == std::string::npos) return HomeFolder() + "/" + name;
  return name;
}

// The message as its lines, each ended for the file: LF in the terminal's character set,
// CR LF in code page 437. A board's message is saved without its Ctrl-A codes, and one in
// UTF-8 as UTF-8 whatever the terminal's character set. `replaced` counts the characters
// the character set lacks. False when the message file was missing and the user went on
// past the file-not-found prompt.
bool ReadMessageText(ReaderState& state, bool code_page_437, std::string& text, int& replaced) {
  const std::string path = msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
  platform::TextChannel message;
  OpenNamed(message, path);
  if (!message.IsOpen()) return false;
  const MessageText kind = TextOfMessage(state, CurrentFolder(state), path);
  msgbase::CtrlAState codes;
  text.clear();
  while (!message.AtEnd() && !codes.ended) {
    const std::string line = message.ReadLine();
    text += (kind.board ? msgbase::StripCtrlA(line, codes) : line) + "\r\n";
  }
  message.Close();
  replaced = 0;
  if (code_page_437 && kind.utf8) {
    const platform::Cp437Text cp437 = platform::Utf8ToCp437(text);
    text = cp437.text;
    replaced = static_cast<int>(cp437.replaced);
  }
  if (code_page_437) return true;
  std::string lines;
  for (const char c : text) {
    if (c != '\r') lines += c;
  }
  const std::string charset = TerminalCharset();
  text = charset.empty() || kind.utf8 ? lines : Cp437ToCharset(lines, charset, replaced);
  return true;
}

void Say(const std::string& text) {
  platform::ConsoleWriteLine(std::string(kWhite) + text + kPlain);
}

void SayAndWait(const std::string& text) {
  Say(text);
  platform::ConsoleWrite(std::string(kWhite) + "Press any key to continue.." + kPlain);
  platform::WaitKey();
}

}  // namespace

void SaveMessage(ReaderState& state) {
  if (Mark(state) == 0) return;  // no message read in this area yet

  std::string name = platform::Trim(platform::Mid(state.typed_line, 2));
  if (name.empty()) {
    platform::ConsoleWrite(std::string(kWhite) + "Save message #" + msgbase::Digits(Mark(state)) +
                           " to [~/" + kDefaultName + "]: " + kPlain);
    name = platform::Trim(platform::LineInput(platform::AfterEnter::kNewLine));
  }
  if (platform::LastLineInputCut()) {
    SayAndWait("Not saved: the name is longer than the line takes.");
    return;
  }
  const bool code_page_437 = platform::Left(name, 4) == kCodePageSwitch;
  if (code_page_437) name = platform::Trim(platform::Mid(name, 5));
  if (name.empty()) name = std::string("~/") + kDefaultName;
  const std::string path = HostPathOf(name);

  // Only a plain file is written: a link, a folder, a FIFO or a device is refused at once.
  if (const std::string not_plain = platform::NotAPlainFile(path); !not_plain.empty()) {
    SayAndWait("Not saved: " + path + ": " + not_plain + ".");
    return;
  }
  platform::Saving how = platform::Saving::kNew;
  if (platform::UserFileExists(path)) {
    Say(path + " is there.");
    platform::ConsoleWrite(std::string(kWhite) + "Append, Overwrite or Cancel <A/O/C>? " + kPlain);
    const std::string key = platform::Upper(platform::WaitKey());
    platform::ConsoleWriteLine(key);
    if (key == "A") {
      how = platform::Saving::kAppend;
    } else if (key == "O") {
      how = platform::Saving::kOverwrite;
    } else {
      return;
    }
  }

  std::string text;
  int replaced = 0;
  if (!ReadMessageText(state, code_page_437, text, replaced)) return;
  const std::string failure = platform::SaveUserFile(path, text, how);
  if (!failure.empty()) {
    SayAndWait("Not saved: " + path + ": " + failure + ".");
    return;
  }
  if (replaced > 0) {
    Say(std::to_string(replaced) + (replaced == 1 ? " character" : " characters") +
        " that the terminal's character set lacks became \"?\" or their closest form.");
  }
  SayAndWait("Message #" + msgbase::Digits(Mark(state)) + " saved to " + path + ".");
}

}  // namespace reader
