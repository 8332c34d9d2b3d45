// Message numbering: the path of message n and the count of an area's messages, taken from
// a directory listing captured in $DIRTEMP.DAT.
#ifndef MSGBASE_MESSAGE_COUNT_H_
#define MSGBASE_MESSAGE_COUNT_H_

#include <string>
#include <string_view>

#include "msgbase/base_names.h"  // MessagePath, AreaFolderPath, kListingFile

namespace msgbase {

// Lists the area folder into $DIRTEMP.DAT through the command interpreter, counts the
// listing's lines less the listing file's own line and the seven lines besides the files,
// and deletes the file.
float CountListing(std::string_view root, std::string_view folder);

}  // namespace msgbase

#endif  // MSGBASE_MESSAGE_COUNT_H_
