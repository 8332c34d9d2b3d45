// The reader's state, shared by every command for the whole run.
#ifndef READER_STATE_H_
#define READER_STATE_H_

#include <string>
#include <vector>

#include "msgbase/area_directory.h"
#include "msgbase/base_lock.h"

namespace reader {

// The search F made last, and the hit it read last: F alone goes on from there.
struct LastFind {
  std::string text;       // as typed, in code page 437; empty before the first search
  std::string utf8_text;  // the same as typed, in UTF-8
  bool every_area = false;
  int area = 0;
  float number = 0;
};

struct ReaderState {
  std::string root;                  // top of the message base, also the current directory
  std::vector<msgbase::Area> areas;  // area k is areas[k - 1]; none come or go in a run
  // Stands for an area number the table does not hold: no folder, no name. With an empty
  // directory the reader still stands on area 1, whose mark the marks file gives.
  msgbase::Area no_area;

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
  bool composing = false;    // E or R under way: its work file is the user's text
  std::string command_line;  // upper-cased, trimmed
  std::string typed_line;    // the same as typed, its case kept: a command's argument
  std::string typed_utf8;    // the same in UTF-8, every character as typed

  LastFind last_find;  // F's last search
  // A line the menu shows once, on row 5 under the command line, the next time it is drawn:
  // what a command that came back to it without a screen of its own has to say.
  std::string notice;

  // Held for the whole run, so that no other program writes the base meanwhile; handed to
  // the distributor and the packer the reader starts.
  msgbase::BaseLock lock;
};

// A scratch file of the reader's own (msgbase::kRewriteScratch, kMarksScratch), in the
// root where no count sees it. A run removes what an earlier one left.
std::string ScratchPath(const ReaderState& state, const char* name);

// The number of areas: the lines read from the area directory.
int AreaCount(const ReaderState& state);
// Area `number`; state.no_area for a number the table does not hold.
msgbase::Area& AreaNumbered(ReaderState& state, int number);
const msgbase::Area& AreaNumbered(const ReaderState& state, int number);
// The current area: its number to the nearest whole number.
msgbase::Area& CurrentArea(ReaderState& state);
const msgbase::Area& CurrentArea(const ReaderState& state);
// The last-read mark of the current area.
float& Mark(ReaderState& state);
const std::string& CurrentFolder(const ReaderState& state);
const std::string& CurrentAreaName(const ReaderState& state);

}  // namespace reader

#endif  // READER_STATE_H_
