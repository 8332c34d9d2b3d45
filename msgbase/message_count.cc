// Message numbering and the listing-based count of an area's messages.
#include "msgbase/message_count.h"

#include "platform/command_shell.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {

float CountListing(std::string_view root, std::string_view folder) {
  const std::string command =
      "DIR " + platform::CommandWord(AreaFolderPath(root, folder)) + " > " + kListingFile;
  // A line of the listing file itself begins with the first eight characters of its name,
  // as DOS lists a name; an entry's line begins with the entry's name.
  constexpr std::string_view kListingLine = std::string_view(kListingFile).substr(0, 8);
  float count = 0;
  // The built-in DIR gives its entries without writing the listing out.
  if (platform::VisitDirListing(command, [&count, kListingLine](const char* name) {
        if (platform::Left(name, 8) != kListingLine) count = count + 1;
      })) {
    // On a full disk the listing file may not have been made.
    if (platform::FileExists(kListingFile)) platform::DeleteFile(kListingFile);
    return count;
  }
  count = 0;
  platform::RunCommand(command);
  platform::TextChannel listing;
  listing.OpenInput(kListingFile);
  while (!listing.AtEnd()) {
    const std::string line = listing.ReadLine();
    count = count + 1;
    if (platform::Left(line, 8) == kListingLine) count = count - 1;
  }
  count = count - 7;  // the lines besides the entries
  listing.Close();
  platform::DeleteFile(kListingFile);
  return count;
}

}  // namespace msgbase
