// The packer's bag text read back by the grammar's reading side: every area comes back as
// the section its header line opens, every message from its number line to its END line
// with each of its lines, and no line of a message is taken for a grammar line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "msgbase/bag_grammar.h"
#include "packer/packer.h"
#include "tests/support/test_files.h"

namespace packer {
namespace {

using Lines = std::vector<std::string>;

struct Section {
  std::string keyword;
  std::vector<Lines> messages;  // each from its number line on, without the END line
  bool operator==(const Section&) const = default;
};

// The bag text as the reading side takes it: the head lines skipped, the line after an
// area header dropped, a message from a number line up to its END line.
std::vector<Section> ReadBack(const std::string& text) {
  std::vector<Section> sections;
  std::istringstream in(text);
  std::string line;
  bool open = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n <= msgbase::kBagHeaderLines) continue;
    switch (msgbase::KindOfBagLine(line)) {
      case msgbase::BagLine::kAreaHeader:
        sections.push_back({msgbase::AreaKeyword(line), {}});
        std::getline(in, line);
        ++n;
        open = false;
        break;
      case msgbase::BagLine::kNumber:
        sections.back().messages.push_back({line});
        open = true;
        break;
      case msgbase::BagLine::kEnd:
        open = false;
        break;
      case msgbase::BagLine::kText:
        EXPECT_TRUE(open) << "a line outside any message: " << line;
        if (open) sections.back().messages.back().push_back(line);
        break;
    }
  }
  return sections;
}

TEST(BagTextTest, WhatThePackerWritesReadsBackAsItsAreasAndMessages) {
  const std::string end(msgbase::kEndLine);
  // Message files: line 1 (not sent), the number line, the rest as the reader wrote it.
  const std::vector<std::pair<std::string, std::vector<Lines>>> areas = {
      {"General",
       {{"", " Msg No: 1 . 12-01-26 10:00", "   From: Anna", "", "Hello"},
        {"", " Msg No: 2 . 12-01-26 10:05", "   Area: Local", " Msg No: 9", end, end + " and more",
         "", "  " + end}}},
      {"Local chat", {{"", " Msg No: 1 . 12-01-26 11:00", "Subject: " + end}}},
      {"Empty lines", {{"", " Msg No: 3", "", ""}}},
  };
  support::TestFolder folder;
  PackerState state;
  state.root = folder.path();
  state.bag = "12241530";
  state.user = "Test User";
  state.body.OpenOutput(folder.path() + "/BODY.TXT");
  std::vector<Section> expected;
  for (const auto& [name, messages] : areas) {
    WriteAreaHeader(state, name);
    expected.push_back({name, {}});
    for (const Lines& message : messages) {
      WriteMessage(state, message);
      Lines sent = {message[1]};
      for (size_t k = 2; k < message.size(); ++k) sent.push_back(msgbase::StuffedLine(message[k]));
      expected.back().messages.push_back(sent);
    }
  }
  state.body.Close();
  const std::string text = BagHeader(state) + folder.Read("BODY.TXT");
  EXPECT_EQ(ReadBack(text), expected);
  // The lines that looked like grammar lines differ from the message only by their blank.
  EXPECT_EQ(expected[0].messages[1][1], "    Area: Local");
  EXPECT_EQ(expected[0].messages[1][3], " " + end);
}

}  // namespace
}  // namespace packer
