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

// How OpenNamed opens the file: for reading, to replace it (through the scratch file
// given, else one beside it), or as a new file that never replaces one.
enum class Opening { kInput, kReplacing, kNew };
// Names the file in the slot and opens it, so that the file-not-found prompt names it.
void OpenNamed(platform::TextChannel& file, std::string_view path, Opening how = Opening::kInput,
               std::string_view scratch = {});

}  // namespace reader

#endif  // READER_FILE_SLOT_H_
