// Reading back one member of a ZIP archive the packer wrote: a REP still waiting in
// OUTBOUND, whose .MSG a run writes anew with the new messages behind.
#ifndef PACKER_ZIP_READER_H_
#define PACKER_ZIP_READER_H_

#include <string>
#include <string_view>

namespace packer {

// Copies the member named member_name (in any case, outside any folder of the archive) of
// the archive at zip_dos_path into a file written at to_dos_path. False, with why, when the
// archive cannot be read, holds no such member or its data is damaged. A failure to write
// raises its run-time error, and the archive is let go whichever way this ends.
bool CopyZipMember(std::string_view zip_dos_path, std::string_view member_name,
                   std::string_view to_dos_path, std::string& why);

}  // namespace packer

#endif  // PACKER_ZIP_READER_H_
