// The set-up of a new message base: its folders, files and program links in one folder.
#ifndef READER_NEW_BASE_H_
#define READER_NEW_BASE_H_

#include <string>
#include <vector>

namespace reader {

struct NewArea {
  std::string folder;
  std::string name;
};

// What the set-up is asked to make; the texts in the terminal's character set.
struct NewBaseRequest {
  std::string folder;  // a host path; made when missing
  std::string user;
  std::string editor;  // empty: the reader runs $VISUAL, $EDITOR, nano or vi
  std::string signature;
  std::string printer = "PRN";
  std::vector<NewArea> areas;  // none: kDefaultAreas
};

inline const std::vector<NewArea> kDefaultAreas = {{"GEN", "General"}, {"LOCAL", "Local"}};

// Makes the base and reports it on standard output: 0. A folder that holds any file or
// folder of a base already is refused and left as it was: 1, with the reason on standard
// error; so is a request the base could not hold. A run-time error on the way is reported
// the same way, and what was made until then is removed again.
int MakeNewBase(NewBaseRequest request);

}  // namespace reader

#endif  // READER_NEW_BASE_H_
