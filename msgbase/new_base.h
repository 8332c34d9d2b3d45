// The set-up of a new message base: its folders, files and program links in one folder.
#ifndef MSGBASE_NEW_BASE_H_
#define MSGBASE_NEW_BASE_H_

#include <functional>
#include <string>
#include <vector>

namespace msgbase {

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

// Puts a text of the request into code page 437, as the files of the base hold it; false
// when it holds a character the base cannot hold.
using ToBaseText = std::function<bool(const std::string& text, std::string& cp437)>;

// Makes the base and reports it on standard output: 0. A folder that holds any file or
// folder of a base already is refused and left as it was: 1, with the reason on standard
// error; so is a request the base could not hold. A run-time error on the way is reported
// the same way, and what was made until then is removed again.
int MakeNewBase(NewBaseRequest request, const ToBaseText& to_base_text);

}  // namespace msgbase

#endif  // MSGBASE_NEW_BASE_H_
