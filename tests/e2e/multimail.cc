#include "tests/e2e/multimail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <utility>

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "/usr/bin/mm";
// A tall and wide terminal: a letter of up to 52 lines shows on one page, and MultiMail
// wraps no line of up to 249 characters.
constexpr int kRows = 60;
constexpr int kCols = 250;
constexpr int kFirstTextRow = 7;
constexpr int kTimeoutMs = 15000;
// The keys as an xterm in keypad mode sends them.
constexpr char kDown[] = "\x1bOB";
constexpr char kUp[] = "\x1bOA";
constexpr char kHome[] = "\x1bOH";
constexpr char kPageDown[] = "\x1b[6~";

// A cell of the highlighted bar: reverse video, as MultiMail draws it without colours.
bool Highlighted(Terminal& mm, int row) {
  int lit = 0;
  for (int col = 1; col <= kCols; ++col) lit += mm.ColourAt(row, col).bg == 7 ? 1 : 0;
  return lit > 20;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The text of a header row from `column` up to `label` ("Line:", "Stat:"), or to the end.
std::string Field(const std::string& row, size_t column, const std::string& label) {
  size_t end = label.empty() ? std::string::npos : row.rfind(label);
  if (end == std::string::npos || end < column) end = row.size();
  return TrimRight(row.substr(column, end - column));
}

// The text between the inner frame's borders of an area list row, or empty.
std::string InnerRow(const std::string& row) {
  const std::string bar = "\u2502";  // the frame's vertical line
  const size_t first = row.find(bar);
  if (first == std::string::npos) return "";
  const size_t second = row.find(bar, first + bar.size());
  if (second == std::string::npos) return "";
  const size_t third = row.find(bar, second + bar.size());
  if (third == std::string::npos) return "";
  return row.substr(second + bar.size(), third - second - bar.size());
}

}  // namespace

MultiMail::MultiMail(std::string home) : home_(std::move(home)) {
  const std::string mmail = home_ + "/mmail";
  for (const char* folder : {"down", "up", "save"}) fs::create_directories(mmail + "/" + folder);
  // Every keyword the program knows, with its version, so that it writes no new file and
  // asks nothing at the start. No colours: the highlighted bar is reverse video. All areas
  // and all letters by number, no taglines, no mouse, the keys of the traditional
  // navigation, and the PC character set translated to Latin-1 for the terminal.
  std::ofstream rc(home_ + "/.mmailrc", std::ios::binary);
  rc << "Version: 0.52\n"
        "UserName: \nInetAddr: \n"
        "QuoteHead: -=> %f wrote to %t <=-\nInetQuote: On %d, %f wrote:\n"
        "mmHomeDir: "
     << mmail << "\nTempDir: " << mmail
     << "\nsignature: \neditor: /bin/false\n"
        "PacketDir: "
     << mmail << "/down\nReplyDir: " << mmail << "/up\nSaveDir: " << mmail
     << "/save\n"
        "AddressBook: "
     << mmail << "/addressbook\nTaglineFile: " << mmail << "/taglines\nColorFile: " << mmail
     << "/colors\n"
        "UseColors: No\nTransparency: No\nBackFill: No\n"
        "zipUncompressCommand: unzip -joLq\nzipCompressCommand: zip -jkq\n"
        "PacketSort: Name\nAreaMode: All\nLetterSort: Number\nLetterMode: All\n"
        "ClockMode: Off\nCharset: Latin-1\nUseTaglines: No\nAutoSaveReplies: No\n"
        "StripSoftCR: No\nBeepOnPers: No\nUseLynxNav: No\nReOnReplies: Yes\n"
        "QuoteWrapCols: 78\nMaxLines: 0\noutCharset: iso-8859-1\n"
        "UseQPMailHead: Yes\nUseQPNewsHead: Yes\nUseQPMail: Yes\nUseQPNews: No\n"
        "ExpertMode: Yes\nIgnoreNDX: Yes\nMouse: No\n";
}

bool MultiMail::Installed() { return access(kProgram, X_OK) == 0; }

std::string MultiMail::PacketDir() const { return home_ + "/mmail/down"; }
std::string MultiMail::ReplyDir() const { return home_ + "/mmail/up"; }

std::unique_ptr<Terminal> MultiMail::Open(const std::string& packet) {
  const fs::path copy = fs::path(PacketDir()) / fs::path(packet).filename();
  if (fs::absolute(packet) != fs::absolute(copy)) {
    fs::copy_file(packet, copy, fs::copy_options::overwrite_existing);
  }
  auto mm = std::make_unique<Terminal>(
      std::vector<std::string>{kProgram, copy.string()},
      std::vector<std::string>{"HOME=" + home_, "TERM=xterm-xfree86", "LANG=C.UTF-8", "TZ=UTC",
                               "PATH=/usr/bin:/bin"},
      home_, kRows, kCols, false);
  // A reply packet older than the packet makes it ask whether to keep the replies: keep.
  const bool shown = mm->WaitUntil(
      [&] { return mm->WaitFor("Areas", 3, 0) || mm->WaitFor("Existing replies found", 0, 0); },
      kTimeoutMs);
  if (shown && mm->WaitFor("Existing replies found", 0, 0)) {
    mm->Send("s");
    mm->WaitFor("Areas", 3, kTimeoutMs);
  }
  mm->Settle();
  last_screen_ = mm->ScreenText();
  return mm;
}

std::vector<MmArea> MultiMail::ReadAreaList(Terminal& mm) {
  static const std::regex kRow(R"(^..\s*(\S+)  (.*\S)\s+(\d+|\.)\s+(\d+|\.)\s*$)");
  std::vector<MmArea> areas;
  for (int row = 5; row < kRows; ++row) {
    const std::string inner = InnerRow(mm.Row(row));
    std::smatch match;
    if (!std::regex_match(inner, match, kRow)) continue;
    MmArea area;
    area.number = match[1];
    area.name = match[2];
    area.total = match[3] == "." ? 0 : std::stoi(match[3]);
    areas.push_back(area);
  }
  return areas;
}

bool MultiMail::Highlight(Terminal& mm, const std::string& area_number) {
  static const std::regex kRow(R"(^..\s*(\S+)  .*$)");
  int target = 0;
  int lit = 0;
  for (int row = 5; row < kRows; ++row) {
    const std::string inner = InnerRow(mm.Row(row));
    std::smatch match;
    if (!std::regex_match(inner, match, kRow)) continue;
    if (match[1] == area_number) target = row;
    if (Highlighted(mm, row)) lit = row;
  }
  if (target == 0 || lit == 0) return false;
  for (; lit < target; ++lit) mm.Send(kDown);
  for (; lit > target; --lit) mm.Send(kUp);
  return mm.WaitUntil([&] { return Highlighted(mm, target); }, kTimeoutMs);
}

bool MultiMail::ReadLetterWindow(Terminal& mm, MmLetter& letter) {
  static const std::regex kNumber(R"(Msg#: (\d+) \((\d+) of (\d+)\))");
  static const std::regex kDate(R"(Date: (.*\S))");
  static const std::regex kLines(R"(Line:\s+(\d+)/(\d+))");
  std::smatch match;
  const std::string row2 = mm.Row(2);
  if (!std::regex_search(row2, match, kNumber)) return false;
  letter.number = std::stoi(match[1]);
  if (std::regex_search(row2, match, kDate)) letter.date = match[1];
  const std::string from_row = mm.Row(3);
  const std::string to_row = mm.Row(4);
  letter.from = Field(from_row, 8, "Line:");
  letter.to = Field(to_row, 8, "Stat:");
  letter.subject = Field(mm.Row(5), 8, "");
  const size_t stat = to_row.rfind("Stat: ");
  // The flags are lit in reverse video; the row is plain ASCII, so bytes are columns.
  letter.is_private =
      stat != std::string::npos && mm.ColourAt(4, static_cast<int>(stat) + 7).bg == 7;
  const std::string status = TrimRight(mm.Row(kRows));
  const size_t bar = status.find(" | ");
  letter.area = bar == std::string::npos ? "" : status.substr(bar + 3);
  if (letter.area.rfind("REPLY in: ", 0) == 0) letter.area.erase(0, 10);
  // The text, a page at a time: "Line: first/total".
  letter.text.clear();
  const int page = kRows - kFirstTextRow;
  for (;;) {
    const std::string lines_row = mm.Row(3);
    if (!std::regex_search(lines_row, match, kLines)) return false;
    const int first = std::stoi(match[1]);
    const int total = std::stoi(match[2]);
    letter.text.resize(static_cast<size_t>(total));
    for (int i = 0; i < page && first + i <= total; ++i) {
      letter.text[static_cast<size_t>(first + i - 1)] = TrimRight(mm.Row(kFirstTextRow + i));
    }
    if (first + page > total) return true;
    mm.Send(kPageDown);
    const std::string before = "Line:" + std::string(match[0]).substr(5);
    if (!mm.WaitUntil([&] { return mm.Row(3).find(before) == std::string::npos; }, kTimeoutMs)) {
      return false;
    }
    mm.Settle(100);
  }
}

std::vector<MmLetter> MultiMail::ReadOpenArea(Terminal& mm, const MmArea& area) {
  std::vector<MmLetter> letters;
  mm.Send(kHome);
  mm.Send("\r");
  for (int k = 1; k <= area.total; ++k) {
    // Appended, not "(" + string: GCC 12 at -O3 wrongly reports an overlap there.
    const std::string place = std::string("(")
                                  .append(std::to_string(k))
                                  .append(" of ")
                                  .append(std::to_string(area.total)) +
                              ")";
    if (!mm.WaitFor(place, 2, kTimeoutMs)) {
      ADD_FAILURE() << "letter " << place << " of " << area.name << " did not show\n"
                    << mm.ScreenText();
      return letters;
    }
    mm.Settle(100);
    MmLetter letter;
    if (!ReadLetterWindow(mm, letter)) {
      ADD_FAILURE() << "cannot read the letter window\n" << mm.ScreenText();
      return letters;
    }
    letters.push_back(letter);
    if (k < area.total) mm.Send("+");
  }
  mm.Send("q");  // to the letter list
  mm.WaitFor("Msg#", 4, kTimeoutMs);
  mm.Send("q");  // to the area list
  mm.WaitFor("Areas", 3, kTimeoutMs);
  mm.Settle(100);
  return letters;
}

std::vector<MmLetter> MultiMail::ReadLetters(const std::string& packet) {
  std::vector<MmLetter> letters;
  auto mm = Open(packet);
  areas_ = ReadAreaList(*mm);
  if (areas_.empty()) ADD_FAILURE() << "no area list\n" << mm->ScreenText();
  for (const MmArea& area : areas_) {
    if (area.number == "REPLY" || area.number == "PERS" || area.total == 0) continue;
    if (!Highlight(*mm, area.number)) {
      ADD_FAILURE() << "cannot reach area " << area.number << "\n" << mm->ScreenText();
      break;
    }
    mm->Send("\r");
    if (!mm->WaitFor(area.name, 3, kTimeoutMs)) {
      ADD_FAILURE() << "area " << area.name << " did not open\n" << mm->ScreenText();
      break;
    }
    for (MmLetter& letter : ReadOpenArea(*mm, area)) letters.push_back(std::move(letter));
  }
  last_screen_ = mm->ScreenText();
  return letters;
}

std::vector<MmLetter> MultiMail::ReadReplies(const std::string& packet) {
  auto mm = Open(packet);
  areas_ = ReadAreaList(*mm);
  std::vector<MmLetter> replies;
  for (const MmArea& area : areas_) {
    if (area.number != "REPLY" || area.total == 0) continue;
    if (!Highlight(*mm, area.number)) {
      ADD_FAILURE() << "cannot reach the replies\n" << mm->ScreenText();
      break;
    }
    mm->Send("\r");
    if (!mm->WaitFor("Letters written by you", 3, kTimeoutMs)) {
      ADD_FAILURE() << "the replies did not open\n" << mm->ScreenText();
      break;
    }
    replies = ReadOpenArea(*mm, area);
  }
  // MultiMail writes the reply packet anew from the replies as it read them: the rewrite
  // shows what it took for each reply's fields that no screen shows (the number it answers).
  const fs::path rep = ReplyDir() + "/" + Lower(fs::path(packet).stem().string()) + ".rep";
  fs::remove(rep);
  mm->Send("!");
  if (mm->WaitFor("overwrite the existing reply packet", 0, 2000)) mm->Send("y");
  if (!mm->WaitUntil([&] { return fs::exists(rep); }, kTimeoutMs)) {
    ADD_FAILURE() << "the reply packet was not written again\n" << mm->ScreenText();
  }
  mm->Settle();
  last_screen_ = mm->ScreenText();
  return replies;
}

}  // namespace e2e
