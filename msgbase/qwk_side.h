// The side file of an area filed from QWK packets, root + "\MESSAGE\" + folder + ".QWK"
// (beside the area's folder, not in it: everything in the folder counts as a message):
// what a QWK message carries that a message file has no place for. One line per message,
//
//   <key> <P or -> <reply-to number> [<U or -> <Message-ID or -> <In-Reply-To or ->]
//
// P for a private message, - for a public one; the reply-to number is the board's number
// of the message it answers, 0 for none. The three fields after it are written only when
// one of them says something: U for a message file whose text and header lines are UTF-8
// as the board sent them (- for code page 437), and the message's id and the id of the one
// it answers as the board gave them (1 to 250 printable ASCII characters, no blank; - for
// none). The key is a hash of the message file's number,
// From, To and Subject lines, which neither renumbering by D nor a copy changes, so an
// entry stays right for the file wherever it goes. A later line for a key counts in place
// of an earlier one; lines that are not of this form are passed over. A Ctrl-Z, which an
// editor of the old systems leaves at the end, ends no side file: the lines after it count.
#ifndef MSGBASE_QWK_SIDE_H_
#define MSGBASE_QWK_SIDE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"

namespace msgbase {

struct QwkSideEntry {
  bool is_private = false;
  long reply_to = 0;
  bool utf8 = false;
  std::string message_id{};   // "" for none
  std::string in_reply_to{};  // "" for none
};

// True for an id the side file can hold: 1 to 250 printable ASCII characters, no blank.
bool IsQwkSideId(std::string_view id);

// root + "\MESSAGE\" + folder + ".QWK".
std::string QwkSidePath(std::string_view root, std::string_view folder);

// The key of a message file by its header lines 2 to 5, as they stand in the file.
std::string QwkSideKey(std::string_view number_line, std::string_view from_line,
                       std::string_view to_line, std::string_view subject_line);
// The key of a message file on disk; "" when it holds fewer than five lines.
std::string QwkSideKeyOfFile(std::string_view message_dos_path);

std::string QwkSideLine(std::string_view key, const QwkSideEntry& entry);
// Reads a line; false for one that is not of the form.
bool ParseQwkSideLine(std::string_view line, std::string& key, QwkSideEntry& entry);

// Appends lines to the area's side file (made when missing), on disk when it returns.
void AppendQwkSide(std::string_view root, std::string_view folder,
                   const std::vector<std::string>& lines);
// Every line of the form in the area's side file, in order, handed to visit (nothing when
// there is no side file).
void ReadQwkSide(std::string_view root, std::string_view folder,
                 const std::function<void(const std::string& key, const QwkSideEntry&)>& visit);
// The entry that counts for the key; false when the file has none (or is not there).
bool FindQwkSide(std::string_view root, std::string_view folder, std::string_view key,
                 QwkSideEntry& entry);
// Keeps a message's entry when its key changes (a rewrite of header lines 2 to 5) or when
// it goes into another area (a copy): when the side file of from_folder has an entry for
// old_key, appends it, every field, for new_key to the side file of to_folder. Nothing when
// there is none or the key and folder stay; true when a line was appended. With `utf8`
// given, the message's text is now UTF-8 or not as it says (a rewrite in UTF-8, a copy
// turned into code page 437): the entry says so, and a message with no entry gets one when
// it is now UTF-8.
bool CarryQwkSide(std::string_view root, std::string_view from_folder, std::string_view old_key,
                  std::string_view to_folder, std::string_view new_key,
                  std::optional<bool> utf8 = std::nullopt);

}  // namespace msgbase

#endif  // MSGBASE_QWK_SIDE_H_
