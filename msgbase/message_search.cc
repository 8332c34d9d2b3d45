// Case-blind search of code page 437 text and of the searchable lines of a message file.
#include "msgbase/message_search.h"

#include <array>

#include "msgbase/ctrl_a.h"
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

constexpr std::array<unsigned char, 256> MakeFoldTable(Folding folding) {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 'a');
  if (folding == Folding::kCp437) {
    for (const auto& pair : kCapitals) table[pair[0]] = pair[1];
  }
  return table;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable(Folding::kCp437);
constexpr std::array<unsigned char, 256> kFoldUtf8 = MakeFoldTable(Folding::kUtf8);

const unsigned char* FoldTable(Folding folding) {
  return folding == Folding::kCp437 ? kFold.data() : kFoldUtf8.data();
}

constexpr char kCtrlZ = 26;
// Lines 1 and 2 (the blank or killed line, the number line) are not searched; of lines 3
// to 5 only the field behind the label; from line 6 on the whole line.
constexpr int kFirstFieldLine = 3;
constexpr int kFirstBodyLine = 6;

}  // namespace

char FoldCase(char c, Folding folding) {
  return static_cast<char>(FoldTable(folding)[static_cast<unsigned char>(c)]);
}

std::string FoldCase(std::string_view text, Folding folding) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c, folding);
  return folded;
}

std::size_t FindFolded(std::string_view text, std::string_view folded, std::size_t from,
                       Folding folding) {
  const std::size_t n = folded.size();
  if (n == 0 || text.size() < n) return std::string_view::npos;
  const char first = folded[0];
  for (std::size_t at = from; at + n <= text.size(); ++at) {
    if (FoldCase(text[at], folding) != first) continue;
    std::size_t k = 1;
    while (k < n && FoldCase(text[at + k], folding) == folded[k]) ++k;
    if (k == n) return at;
  }
  return std::string_view::npos;
}

MessageSearch::MessageSearch(std::string_view text, Folding folding, bool ctrl_a)
    : fold_(FoldTable(folding)), ctrl_a_(ctrl_a), folded_(FoldCase(text, folding)) {
  // The skip table of a Boyer-Moore-Horspool search over folded bytes.
  const std::size_t n = folded_.size();
  for (std::size_t& skip : skip_) skip = n;
  for (std::size_t k = 0; k + 1 < n; ++k) skip_[static_cast<unsigned char>(folded_[k])] = n - 1 - k;
}

void MessageSearch::Start() {
  fields_.clear();
  carry_.clear();
  first_line_.clear();
  line_ = 1;
  column_ = 0;
  after_cr_ = false;
  after_ctrl_a_ = false;
  ended_ = false;
  found_ = false;
}

std::string_view MessageSearch::WithoutCtrlA(std::string_view block) {
  if (!ctrl_a_) return block;
  // Most blocks hold no code: they are searched where they lie.
  if (!after_ctrl_a_ && block.find(kCtrlA) == std::string_view::npos) return block;
  plain_.clear();
  for (const char c : block) {
    if (after_ctrl_a_) {
      after_ctrl_a_ = false;
      if (c == 'Z' || c == 'z') {
        plain_ += kCtrlZ;  // the end of the text
        break;
      }
    } else if (c == kCtrlA) {
      after_ctrl_a_ = true;
    } else {
      plain_ += c;
    }
  }
  return plain_;
}

void MessageSearch::Feed(std::string_view block) {
  if (ended_ || found_) return;
  block = WithoutCtrlA(block);
  if (line_ < kFirstBodyLine) block = FeedHeader(block);
  if (!ended_ && !found_ && !block.empty()) FeedBody(block);
}

std::string_view MessageSearch::FeedHeader(std::string_view block) {
  std::size_t at = 0;
  for (; at < block.size() && line_ < kFirstBodyLine; ++at) {
    const char c = block[at];
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    if (c == '\r' || c == '\n') {
      const bool lf_of_cr_lf = c == '\n' && after_cr_;
      after_cr_ = c == '\r';
      if (lf_of_cr_lf) continue;
      if (line_ >= kFirstFieldLine) fields_ += '\r';
      ++line_;
      column_ = 0;
      continue;
    }
    after_cr_ = false;
    if (line_ == 1 && first_line_.size() <= sizeof kKilledMarker) first_line_ += c;
    if (line_ >= kFirstFieldLine && column_ >= static_cast<std::size_t>(kLabelWidth)) {
      fields_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    }
    ++column_;
  }
  // The header is whole (or the file ended in it): its fields are searched once.
  if (line_ >= kFirstBodyLine || ended_) found_ = fields_.find(folded_) != std::string::npos;
  // An LF right behind the CR that ended line 5 belongs to it: as body it matches nothing.
  return ended_ ? std::string_view() : block.substr(at);
}

bool MessageSearch::InBody(std::string_view raw) const {
  const std::size_t n = folded_.size();
  if (raw.size() < n) return false;
  const auto* text = reinterpret_cast<const unsigned char*>(raw.data());
  for (std::size_t at = 0; at + n <= raw.size();) {
    const unsigned char last = fold_[text[at + n - 1]];
    if (last == static_cast<unsigned char>(folded_[n - 1])) {
      std::size_t k = 0;
      while (k + 1 < n && fold_[text[at + k]] == static_cast<unsigned char>(folded_[k])) ++k;
      if (k + 1 == n) return true;
    }
    at += skip_[last];
  }
  return false;
}

void MessageSearch::FeedBody(std::string_view body) {
  const std::size_t end = body.find(kCtrlZ);
  if (end != std::string_view::npos) {
    ended_ = true;
    body = body.substr(0, end);
  }
  const std::size_t n = folded_.size();
  // A hit that the block before began: its last bytes and the first of this one.
  if (!carry_.empty()) {
    carry_.append(body.substr(0, n - 1));
    found_ = InBody(carry_);
  }
  found_ = found_ || InBody(body);
  // The carry is the body's last n - 1 bytes so far, over as many blocks as it takes.
  if (body.size() >= n - 1) {
    carry_.assign(body.substr(body.size() - (n - 1)));
  } else {
    if (carry_.empty()) carry_.assign(body);
    if (carry_.size() > n - 1) carry_.erase(0, carry_.size() - (n - 1));
  }
}

bool MessageSearch::Killed() const { return IsKilled(first_line_); }

}  // namespace msgbase
