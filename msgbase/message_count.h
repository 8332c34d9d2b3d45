// Message numbering: the path of message n and the count of an area's messages, taken from
// a directory listing captured in $DIRTEMP.DAT.
#ifndef MSGBASE_MESSAGE_COUNT_H_
#define MSGBASE_MESSAGE_COUNT_H_

#include <string>
#include <string_view>

namespace msgbase {

inline constexpr char kListingFile[] = "$DIRTEMP.DAT";

// root + "\MESSAGE\" + folder + "\" + digits of n + ".MSG".
std::string MessagePath(std::string_view root, std::string_view folder, float n);
// root + "\MESSAGE\" + folder.
std::string AreaFolderPath(std::string_view root, std::string_view folder);

// Lists the area folder into $DIRTEMP.DAT through the command interpreter, counts the
// listing's lines less the listing file's own line and the seven lines besides the files,
// and deletes the file.
float CountListing(std::string_view root, std::string_view folder);

}  // namespace msgbase

#endif  // MSGBASE_MESSAGE_COUNT_H_
