// Command T: the next message of the current message's reply chain, read as the next read
// reads. A message filed from a QWK packet names the board's number of the message it
// answers in the area's side file: the first later message that answers the current one
// comes next. Otherwise, or when none does, the later message of the same subject without
// its "Re:" prefixes. At the end of the chain one line says so. Without a current message
// it does nothing.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_side.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

// Lines 1 to 5 of message n as they stand; fewer when the file is shorter or missing.
std::vector<std::string> HeaderLines(const ReaderState& state, float n) {
  std::vector<std::string> lines;
  const std::string path = msgbase::MessagePath(state.root, CurrentFolder(state), n);
  if (!platform::FileExists(path)) return lines;
  platform::TextChannel file;
  OpenNamed(file, path);
  while (lines.size() < 5 && !file.AtEnd()) lines.push_back(file.ReadLine());
  file.Close();
  return lines;
}

// The keys of the side file whose entry that counts answers the board's message `number`.
std::set<std::string> AnswersTo(const ReaderState& state, float number) {
  std::set<std::string> keys;
  if (number < 1) return keys;
  msgbase::ReadQwkSide(state.root, CurrentFolder(state),
                       [&](const std::string& key, const msgbase::QwkSideEntry& entry) {
                         // A later line for a key counts in place of an earlier one.
                         if (static_cast<float>(entry.reply_to) == number) {
                           keys.insert(key);
                         } else {
                           keys.erase(key);
                         }
                       });
  return keys;
}

// The first message after `current` that answers it by its reply-to number; 0 for none.
float NextAnswer(const ReaderState& state, float current, const std::string& number_line) {
  // The number line of a message from a packet holds the board's number of it.
  const float board_number = msgbase::NumericValue(number_line.substr(
      std::min<std::size_t>(number_line.size(), std::string_view(msgbase::kNumberLabel).size())));
  const std::set<std::string> answers = AnswersTo(state, board_number);
  if (answers.empty()) return 0;
  for (float n = current + 1; n <= state.message_count; ++n) {
    const std::vector<std::string> lines = HeaderLines(state, n);
    if (lines.size() < 5 || msgbase::IsKilled(lines[0])) continue;
    if (answers.count(msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4])) != 0) return n;
  }
  return 0;
}

// The first later message of the current one's subject; 0 for none.
float NextOfSubject(const ReaderState& state, float current) {
  const std::string chain = ThreadSubject(ReadHeader(state, CurrentFolder(state), current).subject);
  for (float n = current + 1; n <= state.message_count; ++n) {
    const MessageHeader header = ReadHeader(state, CurrentFolder(state), n);
    if (!header.killed && ThreadSubject(header.subject) == chain) return n;
  }
  return 0;
}

}  // namespace

void NextInThread(ReaderState& state) {
  const float current = Mark(state);
  if (current < 1 || current > state.message_count) return;
  const std::vector<std::string> lines = HeaderLines(state, current);
  float next = lines.size() >= 2 ? NextAnswer(state, current, lines[1]) : 0;
  if (next == 0) next = NextOfSubject(state, current);
  if (next == 0) {
    Notice("End of the thread: no later message in this area on this subject.");
    return;
  }
  Mark(state) = next - 1;
  NextRead(state);
}

}  // namespace reader
