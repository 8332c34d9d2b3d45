// The reader's state, shared by every command for the whole run.
#ifndef READER_STATE_H_
#define READER_STATE_H_

#include <string>

#include "msgbase/area_directory.h"

namespace reader {

struct ReaderState {
  std::string root;          // top of the message base, also the current directory
  msgbase::AreaTable areas;  // folder names, area names, last-read marks, number of areas

  // The user profile.
  std::string user_name;
  std::string reserved;
  std::string editor_command;  // cut at its first "."
  std::string signature;
  std::string printer = "LPT1";
  std::string editor_display;  // shown in the status header

  float current_area = 1;
  float message_count = 0;   // of the current area
  int new_mail = 0;          // 1 once E or R was started: quit offers the packer
  std::string command_line;  // upper-cased, trimmed
};

// The table slot of the current area: the area number to the nearest whole number.
int CurrentIndex(const ReaderState& state);
// The last-read mark of the current area.
float& Mark(ReaderState& state);
const std::string& CurrentFolder(const ReaderState& state);
const std::string& CurrentAreaName(const ReaderState& state);

}  // namespace reader

#endif  // READER_STATE_H_
