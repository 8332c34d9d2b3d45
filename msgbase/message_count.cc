// Message numbering and the listing-based count of an area's messages.
#include "msgbase/message_count.h"

#include "msgbase/number_text.h"
#include "platform/command_shell.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {

std::string AreaFolderPath(std::string_view root, std::string_view folder) {
  return std::string(root) + "\\MESSAGE\\" + std::string(folder);
}

std::string MessagePath(std::string_view root, std::string_view folder, float n) {
  return AreaFolderPath(root, folder) + "\\" + Digits(n) + ".MSG";
}

float CountListing(std::string_view root, std::string_view folder, int frame_lines) {
  platform::RunCommand("DIR " + AreaFolderPath(root, folder) + " > " + kListingFile);
  platform::TextChannel listing;
  listing.OpenInput(kListingFile);
  float count = 0;
  while (!listing.AtEnd()) {
    const std::string line = listing.ReadLine();
    count = count + 1;
    if (platform::Left(line, 8) == "$DIRTEMP") count = count - 1;
  }
  count = count - static_cast<float>(frame_lines);
  listing.Close();
  platform::DeleteFile(kListingFile);
  return count;
}

}  // namespace msgbase
