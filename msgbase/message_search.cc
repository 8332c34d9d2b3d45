// Case-blind search of code page 437 text and of the searchable lines of a message file.
#include "msgbase/message_search.h"

#include <array>

#include "msgbase/message_file.h"

namespace msgbase {
namespace {

// The capitals of code page 437 beyond A-Z and their small letters.
constexpr unsigned char kCapitals[][2] = {
    {0x80, 0x87},  // Ç ç
    {0x9a, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8e, 0x84},  // Ä ä
    {0x8f, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xa5, 0xa4},  // Ñ ñ
};

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 'a');
  for (const auto& pair : kCapitals) table[pair[0]] = pair[1];
  return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// Searchable text waits until there is this much of it, so one search covers many lines.
constexpr std::size_t kPendingLimit = 1 << 16;
constexpr char kCtrlZ = 26;
// Lines 1 and 2 (the blank or killed line, the number line) are not searched; of lines 3
// to 5 only the field behind the label; from line 6 on the whole line.
constexpr int kFirstFieldLine = 3;
constexpr int kFirstBodyLine = 6;

}  // namespace

char FoldCase(char c) { return static_cast<char>(kFold[static_cast<unsigned char>(c)]); }

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

std::size_t FindFolded(std::string_view text, std::string_view folded, std::size_t from) {
  const std::size_t n = folded.size();
  if (n == 0 || text.size() < n) return std::string_view::npos;
  const char first = folded[0];
  for (std::size_t at = from; at + n <= text.size(); ++at) {
    if (FoldCase(text[at]) != first) continue;
    std::size_t k = 1;
    while (k < n && FoldCase(text[at + k]) == folded[k]) ++k;
    if (k == n) return at;
  }
  return std::string_view::npos;
}

MessageSearch::MessageSearch(std::string_view text) : folded_(FoldCase(text)) {
  pending_.reserve(kPendingLimit + 256);
}

void MessageSearch::Start() {
  pending_.clear();
  first_line_.clear();
  line_ = 1;
  column_ = 0;
  after_cr_ = false;
  ended_ = false;
  found_ = false;
}

void MessageSearch::Feed(std::string_view block) {
  for (const char c : block) {
    if (ended_ || found_) return;
    if (c == kCtrlZ) {
      ended_ = true;
      return;
    }
    if (c == '\r' || c == '\n') {
      const bool lf_of_cr_lf = c == '\n' && after_cr_;
      after_cr_ = c == '\r';
      if (lf_of_cr_lf) continue;
      if (line_ >= kFirstFieldLine) pending_ += '\r';
      ++line_;
      column_ = 0;
      if (pending_.size() >= kPendingLimit) SearchPending();
      continue;
    }
    after_cr_ = false;
    if (line_ == 1 && first_line_.size() <= sizeof kKilledMarker) first_line_ += c;
    if (line_ >= kFirstBodyLine ||
        (line_ >= kFirstFieldLine && column_ >= static_cast<std::size_t>(kLabelWidth))) {
      pending_ += static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    ++column_;
  }
  if (pending_.size() >= kPendingLimit) SearchPending();
}

void MessageSearch::SearchPending() {
  if (pending_.find(folded_) != std::string::npos) found_ = true;
  // What may begin an occurrence that the next block ends stays.
  const std::size_t keep = std::min(pending_.size(), folded_.size() - 1);
  pending_.erase(0, pending_.size() - keep);
}

bool MessageSearch::Found() {
  if (!found_) SearchPending();
  return found_;
}

bool MessageSearch::Killed() const { return IsKilled(first_line_); }

}  // namespace msgbase
