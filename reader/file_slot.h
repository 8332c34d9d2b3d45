// The current file name slot: the path of the file about to be opened, named by the
// file-not-found prompt.
#ifndef READER_FILE_SLOT_H_
#define READER_FILE_SLOT_H_

#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace reader {

// Files are opened by their whole path; the slot keeps the whole path too, and shows it
// padded with blanks to 50 characters (a longer path whole).
void SetFileSlot(std::string_view path);
const std::string& FileSlot();
std::string FileSlotShown();

// How OpenNamed opens the file.
enum class Opening { kInput, kReplacing };
// Names the file in the slot and opens it, so that the file-not-found prompt names it.
void OpenNamed(platform::TextChannel& file, std::string_view path, Opening how = Opening::kInput);

}  // namespace reader

#endif  // READER_FILE_SLOT_H_
