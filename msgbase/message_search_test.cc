// The searchable text of a message file, fed in blocks of every size.
#include "msgbase/message_search.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbase {
namespace {

const std::string kHeader =
    "\r\n Msg No: 1 . 12-01-26 10:00\r\n   From: Anna Berg\r\n     To: All\r\nSubject: Tea\r\n\r\n";

TEST(MessageSearchTest, FindsTheTextInFieldsAndBodyWhateverTheBlocks) {
  const std::string long_body = std::string(70000, 'x') + "needle" + "\r\n";
  const struct {
    std::string file;
    std::string text;
    bool found;
  } cases[] = {
      {kHeader + "Hello world\r\n", "WORLD", true},
      {kHeader + "Hello", "anna b", true},
      {kHeader, "all", true},
      {kHeader, "tea", true},
      // The labels and the number line are not searched.
      {kHeader, "From", false},
      {kHeader, "Msg No", false},
      // No hit spans two lines, whatever ends them; nothing after a Ctrl-Z counts.
      {kHeader + "hel\r\nlo", "hello", false},
      {kHeader + "hel\nlo", "hello", false},
      {kHeader + "one\x1atwo", "two", false},
      // Code page 437 capitals against their small letters.
      {kHeader + "\x8e\x99\x9a\x90\x80", "\x84\x94\x81\x82\x87", true},
      // Past the first 64 KiB of searchable text, and across it.
      {kHeader + long_body, "needle", true},
      {kHeader + std::string(65536 - 30, 'y') + "needle", "needle", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE(block);
      MessageSearch search(c.text);
      search.Start();
      for (std::size_t at = 0; at < c.file.size(); at += block) {
        search.Feed(std::string_view(c.file).substr(at, block));
      }
      EXPECT_EQ(search.Found(), c.found);
      EXPECT_FALSE(search.Killed());
    }
  }
}

// A board's message: its Ctrl-A codes drop out of the text, also where a block ends between
// a Ctrl-A and its letter, and a Ctrl-A Z ends the text.
TEST(MessageSearchTest, BoardsCtrlACodesAreNoPartOfTheTextWhateverTheBlocks) {
  const struct {
    std::string body;
    bool found;
  } cases[] = {
      {"a nee\x01"
       "Bdle here",
       true},
      {"a needle here", true},
      {"nee\x01"
       "Bd\x01"
       "Cle",
       true},
      {"one\x01Zneedle", false},
      {"nee\x01\x01"
       "Bdle",
       false},  // the second Ctrl-A is the first one's letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string file = kHeader + c.body + "\r\n";
    for (const std::size_t block : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 16}) {
      SCOPED_TRACE(block);
      MessageSearch search("needle", Folding::kCp437, true);
      search.Start();
      for (std::size_t at = 0; at < file.size(); at += block) {
        search.Feed(std::string_view(file).substr(at, block));
      }
      EXPECT_EQ(search.Found(), c.found);
    }
  }
}

TEST(MessageSearchTest, KilledIsTheWholeFirstLine) {
  for (const auto& [first, killed] : {std::pair{"Killed", true}, std::pair{"Killed ", false},
                                      std::pair{"", false}, std::pair{"killed", false}}) {
    SCOPED_TRACE(first);
    MessageSearch search("x");
    search.Start();
    search.Feed(std::string(first) + kHeader);  // the header's line end ends the first line
    EXPECT_EQ(search.Killed(), killed);
  }
}

}  // namespace
}  // namespace msgbase
