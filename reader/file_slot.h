// The current file name slot: the path of the file about to be opened, named by the
// file-not-found prompt.
#ifndef READER_FILE_SLOT_H_
#define READER_FILE_SLOT_H_

#include <string>
#include <string_view>

namespace reader {

// Files are opened by their whole path; the slot keeps the whole path too, and shows it
// padded with blanks to 50 characters (a longer path whole).
void SetFileSlot(std::string_view path);
const std::string& FileSlot();
std::string FileSlotShown();

}  // namespace reader

#endif  // READER_FILE_SLOT_H_
