// The distributor's state for one run, and the routines that work on it.
#ifndef DISTRIBUTOR_STATE_H_
#define DISTRIBUTOR_STATE_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/area_directory.h"
#include "platform/text_file.h"

namespace distributor {

struct DistributorState {
  std::string root;
  std::vector<msgbase::Area> areas;  // the distributor's own copy of the area directory

  // The area section being read. It carries over from one bag text to the next.
  bool in_section = false;   // an area header line came in this run
  bool matched = false;      // the section's keyword named an area
  int area = 0;              // ... that area's index in `areas`
  float area_count = 0;      // number of the area's last message
  bool folder_made = false;  // the area's folder is known to be there

  // The message being filed: its file is created at its number line and written when its
  // END line comes. The buffer holds line 1 (empty), the number line and the lines after it.
  bool message_open = false;
  platform::TextChannel message;
  std::vector<std::string> buffer;
  std::string last_created;
  float total = 0;

  // An area section that names no area, kept under BADMAIL as a bag text of its own.
  platform::TextChannel unfiled;
  std::string archive;   // the mail bag the archiver is unpacking, as it named it
  std::string bag_text;  // the bag text being read

  // Upper-case names of the inbound files that may be thrown away at the end: the
  // extracted files and the archives the archiver unpacked completely.
  std::set<std::string> finished;
};

// bag_text.cc: reading one bag text and filing its messages.
void ProcessBagText(DistributorState& state, const std::string& path);

// bad_mail.cc: what cannot be filed goes to root + "\BADMAIL\".
// Opens the file for an area section whose keyword names no area; `why` says so.
void OpenUnfiled(DistributorState& state, std::string_view why);
// Moves an inbound file there, under a name of its own.
void MoveToBadMail(DistributorState& state, const std::string& dos_path, const std::string& name);

}  // namespace distributor

#endif  // DISTRIBUTOR_STATE_H_
