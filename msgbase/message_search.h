// Case-blind search of code page 437 text: the folding of its letters, and the searchable
// text of a message file (the names of the From and To lines, the subject and the body).
#ifndef MSGBASE_MESSAGE_SEARCH_H_
#define MSGBASE_MESSAGE_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace msgbase {

// The small form of a code page 437 character: A-Z and the capitals the code page has
// (Ç Ü É Ä Å Æ Ö Ñ) become their small letters; every other byte stays as it is. Of UTF-8
// text (kUtf8) only A-Z are folded, as its other bytes are parts of characters.
enum class Folding { kCp437, kUtf8 };
char FoldCase(char c, Folding folding = Folding::kCp437);
std::string FoldCase(std::string_view text, Folding folding = Folding::kCp437);

// Where the next case-blind occurrence of `folded` (already folded, not empty) begins in
// `text` at `from` or later; npos when there is none.
std::size_t FindFolded(std::string_view text, std::string_view folded, std::size_t from = 0,
                       Folding folding = Folding::kCp437);

// One message file fed in blocks as they are read: whether the text occurs in its From,
// To or Subject field or in its body, and whether the message is killed. Lines end at CR
// (an LF behind it belongs to it) or a lone LF, and the first Ctrl-Z ends the text, as
// for every text file; the text holds no control character, so no occurrence spans two
// lines. The memory it takes is bounded by the text, whatever the size of the file.
class MessageSearch {
 public:
  // `text` as the user typed it (any case), not empty. With `ctrl_a` the file's Ctrl-A
  // codes are no part of its text (a Ctrl-A Z ends it), as in a board's messages.
  explicit MessageSearch(std::string_view text, Folding folding = Folding::kCp437,
                         bool ctrl_a = false);

  void Start();  // a new file
  void Feed(std::string_view block);
  bool Found() const { return found_; }  // after the last block
  bool Killed() const;

 private:
  // The header's lines, byte by byte; gives the rest of the block, which is body.
  std::string_view FeedHeader(std::string_view block);
  void FeedBody(std::string_view body);
  bool InBody(std::string_view raw) const;

  // The block without its Ctrl-A codes, when they are none of the text.
  std::string_view WithoutCtrlA(std::string_view block);

  const unsigned char* fold_;  // the folding table
  bool ctrl_a_;
  bool after_ctrl_a_ = false;  // the block before ended in a Ctrl-A
  std::string plain_;          // the last block without its codes
  std::string folded_;         // the text searched for
  std::size_t skip_[256];      // how far the search moves on after a byte (folded)
  std::string fields_;         // the header's searchable text, lines apart by a CR
  std::string carry_;          // the body's last bytes of the block before, which may begin a hit
  std::string first_line_;
  int line_ = 1;
  std::size_t column_ = 0;
  bool after_cr_ = false;
  bool ended_ = false;
  bool found_ = false;
};

}  // namespace msgbase

#endif  // MSGBASE_MESSAGE_SEARCH_H_
