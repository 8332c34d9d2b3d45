// Reading a bag text: six lines of any content, then area sections, each an area header
// line, one further line and messages from a number line to an END line. Each message goes
// line by line into a file that is named only at its END line, so memory stays flat
// whatever a message's length, and no message is ever seen half-written. With writer
// threads, a message is built in memory up to a bound, and its folder's thread writes and
// names it the same way while the next is read; the numbers, the records and the screen
// stay with this thread.
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "distributor/state.h"
#include "msgbase/bag_grammar.h"
#include "msgbase/message_count.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace distributor {

namespace {

using msgbase::kMailed;

// The next line into `line`, one buffer for all the lines of a bag text.
void NextLine(DistributorState& state, platform::TextChannel& bag, std::string& line) {
  bool cut = false;
  bag.ReadLine(kMaxLineLength, cut, line);
  if (cut) {
    ++state.cut_lines;
    ++state.cut_total;
  }
}

// An area header line: the section it opens is matched against the area names, and the
// line after it is dropped unread (kept with an unfiled section).
void OpenSection(DistributorState& state, platform::TextChannel& bag, const std::string& line) {
  if (state.message_open) FinishMessage(state);  // a message left open ends here
  state.unfiled.Close();
  state.in_section = true;
  const std::string keyword = msgbase::AreaKeyword(line);
  state.matched = false;
  for (int k = 0; k < static_cast<int>(state.areas.size()); ++k) {
    if (state.areas[k].name == keyword) {
      state.matched = true;
      state.area = k;
      break;
    }
  }
  if (!state.matched) {
    SayLine(state, "Keyword " + Shown(keyword) + " not found!");
    OpenUnfiled(state, "no area is named \"" + keyword + "\"");
    state.unfiled.WriteLine(line);
  }
  SayLine(state, "");
  Say(state, (state.matched ? Shown(state.areas[state.area].name) : std::string()) + " ");
  if (state.matched) state.filing = &FilingOf(state, state.area);
  if (bag.AtEnd()) return;
  std::string dropped;
  NextLine(state, bag, dropped);
  if (state.unfiled.IsOpen()) state.unfiled.WriteLine(dropped);
}

// A line of the open message, as a channel writes it: the text and CR LF. A held message
// that outgrows kHeldMessage goes on in a file of its own, written here once the threads
// have named every message before it.
void PutMessageLine(DistributorState& state, std::string_view line) {
  if (!state.message_held) {
    state.message.WriteLine(line);
    return;
  }
  state.message_bytes.append(line).append("\r\n");
  if (state.message_bytes.size() <= kHeldMessage) return;
  state.message_held = false;
  state.writers->Drain();
  state.message.OpenNew(state.message_path, platform::TextChannel::Sync::kUnsynced);
  state.message.Write(state.message_bytes);
  state.message_bytes = std::string();
}

// A number line in a matched section: the message's file is opened as the area's next
// message, and the line, marked as mailed, becomes its line 2.
void StartMessage(DistributorState& state, const std::string& line) {
  if (state.message_open) FinishMessage(state);  // a message left open ends here
  FolderFiling& filing = *state.filing;
  if (!filing.record) OpenRecord(state, state.area, filing);
  if (!filing.noted) PrepareFolder(state, state.area, filing);
  filing.count = filing.count + 1;
  Say(state, ".");
  state.total = state.total + 1;
  std::string path = msgbase::MessagePath(state.root, state.areas[state.area].folder, filing.count);
  state.message_held = state.writers != nullptr;
  if (state.message_held) {
    state.message_path = std::move(path);
    state.message_bytes.clear();
  } else {
    state.message.OpenNew(path, platform::TextChannel::Sync::kUnsynced);
  }
  state.message_open = true;
  PutMessageLine(state, "");
  const std::string number_line =
      line.find(kMailed) == std::string::npos ? line + std::string(kMailed) : line;
  PutMessageLine(state, number_line);
  state.message_lines = 2;
  state.message_to_user = false;
  state.key.Start(state.areas[state.area].folder);
  state.key.AddLine(number_line);
}

void WriteMessageLine(DistributorState& state, const std::string& line) {
  if (state.message_lines == 3) state.message_to_user = ToUser(*state.filing, {line});
  ++state.message_lines;
  PutMessageLine(state, line);
  state.key.AddLine(line);
}

// One line after the six skipped ones, by the first rule that applies.
void HandleLine(DistributorState& state, platform::TextChannel& bag, const std::string& line) {
  const msgbase::BagLine kind = msgbase::KindOfBagLine(line);
  if (kind == msgbase::BagLine::kAreaHeader) {
    OpenSection(state, bag, line);
  } else if (state.matched && kind == msgbase::BagLine::kEnd) {
    if (state.message_open) FinishMessage(state);  // with no message open it ends nothing
  } else if (state.matched && kind == msgbase::BagLine::kNumber) {
    StartMessage(state, line);
  } else if (state.matched) {
    // Lines between an END line and the next number line are not filed.
    if (state.message_open) WriteMessageLine(state, line);
  } else if (state.unfiled.IsOpen()) {
    state.unfiled.WriteLine(line);
  } else if (!state.in_section && kind == msgbase::BagLine::kNumber) {
    // A message before any area header line of the run: kept, with an area header line
    // for the user to complete.
    OpenUnfiled(state, "these messages came before any area header line");
    state.unfiled.WriteLine(msgbase::AreaHeaderLine(""));
    state.unfiled.WriteLine("(write the area name behind \"Area:\" on the line above)");
    state.unfiled.WriteLine(line);
  }
}

}  // namespace

// The area's folder for this run: counted at its first section, then kept. Its messages are
// named by one writer thread, when the run has them: the folders are dealt out in turn.
FolderFiling& FilingOf(DistributorState& state, int area) {
  auto [it, fresh] = state.folders.try_emplace(platform::Upper(state.areas[area].folder));
  if (fresh) {
    it->second.count = msgbase::CountListing(state.root, state.areas[area].folder);
    ScopeForPersonalIndex(state, state.areas[area].folder, it->second);
    it->second.lane = static_cast<int>(state.folders.size() - 1);
  }
  return it->second;
}

// The folder is made when missing, the next number must be free (else the count was wrong:
// it is taken again, and a name still taken stops the run with error 58 before anything is
// named there), and the journal says where the run's messages there begin.
void PrepareFolder(DistributorState& state, int area, FolderFiling& filing) {
  const std::string folder = msgbase::AreaFolderPath(state.root, state.areas[area].folder);
  if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
  if (platform::FileExists(
          msgbase::MessagePath(state.root, state.areas[area].folder, filing.count + 1))) {
    filing.count = msgbase::CountListing(state.root, state.areas[area].folder);
    if (platform::FileExists(
            msgbase::MessagePath(state.root, state.areas[area].folder, filing.count + 1))) {
      platform::RaiseError(platform::kFileAlreadyExists);
      return;
    }
  }
  state.journal.NoteFolder(folder, filing.count + 1);
  filing.noted = true;
  filing.before = filing.count;
}

void AreaHeaderScan::Feed(std::string_view block) {
  using msgbase::kAreaHeader;
  using msgbase::kNumberLine;
  static_assert(kAreaHeader.size() == kNumberLine.size());
  for (std::size_t k = 0; k < block.size() && !grammar_ && !ended_; ++k) {
    const char c = block[k];
    if (c == '\x1a') {
      ended_ = true;
    } else if (c == '\n' && last_cr_) {
      last_cr_ = false;
    } else if (c == '\r' || c == '\n') {
      ++lines_;
      last_cr_ = c == '\r';
      head_.clear();
    } else {
      last_cr_ = false;
      if (head_.size() < kAreaHeader.size()) head_ += c;
      grammar_ =
          lines_ >= msgbase::kBagHeaderLines && (head_ == kAreaHeader || head_ == kNumberLine);
    }
  }
  const std::string_view header = msgbase::kAreaHeader;
  size_t from = 0;
  while (const void* hit =
             memmem(block.data() + from, block.size() - from, header.data(), header.size())) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - block.data());
    from = at + header.size();
    const bool line_start = at == 0 ? line_ended_ : block[at - 1] == '\r' || block[at - 1] == '\n';
    if (!line_start) continue;
    const size_t end = block.find_first_of("\r\n", from);
    if (end == std::string_view::npos) break;  // the line goes on in the next block
    const std::string keyword = msgbase::AreaKeyword(block.substr(at, end - at));
    for (size_t k = 0; k < state_.areas.size(); ++k) {
      if (state_.areas[k].name == keyword) {
        headed_[k] = true;
        break;
      }
    }
    from = end;
  }
  if (!block.empty()) line_ended_ = block.back() == '\r' || block.back() == '\n';
}

void NoteFoldersAhead(DistributorState& state, const std::vector<bool>& headed) {
  bool noted = false;
  for (size_t k = 0; k < headed.size(); ++k) {
    if (!headed[k]) continue;
    FolderFiling& filing = FilingOf(state, static_cast<int>(k));
    if (filing.noted) continue;
    const std::string& folder = state.areas[k].folder;
    if (!platform::FolderExists(msgbase::AreaFolderPath(state.root, folder)) ||
        platform::FileExists(msgbase::MessagePath(state.root, folder, filing.count + 1))) {
      continue;  // made or counted again at the first message, as that needs
    }
    state.journal.NoteFolder(msgbase::AreaFolderPath(state.root, folder), filing.count + 1, false);
    filing.noted = true;
    filing.before = filing.count;
    noted = true;
  }
  if (noted) state.journal.Sync();
}

// A message the area's record knows (filed by an earlier run, or earlier in this one)
// gets no name, and its number is the next message's.
void FinishMessage(DistributorState& state) {
  state.message_open = false;
  FolderFiling& filing = *state.filing;
  const std::uint64_t key = state.key.Key();
  if (filing.record->Knows(key)) {
    state.message.Discard();
    state.message_bytes.clear();
    filing.count = filing.count - 1;
    state.total = state.total - 1;
    ++state.passed_over;
    ++state.passed_total;
    return;
  }
  if (state.message_held) {
    state.writers->Write(filing.lane, state.message_path, std::move(state.message_bytes));
    state.message_bytes = std::string();
  } else {
    state.message.Close();
  }
  filing.record->Add(key);
  if (state.message_to_user) filing.to_user.push_back(static_cast<std::uint32_t>(filing.count));
}

void StartWriters(DistributorState& state, std::int64_t spool_bytes) {
  // Fewer bytes than this are filed faster than threads start; more threads than this gain
  // nothing on a disk of one queue.
  constexpr std::int64_t kSharedBytes = 1 << 20;
  constexpr unsigned kMostThreads = 8;
  unsigned threads = std::min(std::thread::hardware_concurrency(), kMostThreads);
  if (spool_bytes < kSharedBytes) threads = 1;
  if (const char* forced = std::getenv("TAMSEL_THREADS"); forced != nullptr && *forced != '\0') {
    threads = static_cast<unsigned>(std::clamp(std::atoi(forced), 1, 64));
  }
  if (threads > 1) {
    state.writers = std::make_unique<platform::FileWriters>(static_cast<int>(threads));
  }
}

void StopWriters(DistributorState& state) {
  if (!state.writers) return;
  state.writers->Drain();
  state.writers.reset();
}

void OpenRecord(DistributorState& state, int area, FolderFiling& filing) {
  filing.record = std::make_unique<msgbase::FiledRecord>();
  std::string log;
  filing.record->Open(state.root, state.areas[area].folder, filing.count, log, state.trouble);
  if (!log.empty()) {
    Log(state,
        std::string(msgbase::kFiledFolder) + "\\" + platform::Upper(state.areas[area].folder) +
            msgbase::kFiledExtension,
        log);
  }
}

void ProcessBagText(DistributorState& state, const std::string& path, std::string text) {
  platform::TextChannel bag;
  bag.OpenText(std::move(text));
  ProcessBagText(state, path, std::move(bag));
}

void ProcessBagText(DistributorState& state, const std::string& path, platform::TextChannel bag) {
  state.bag_text = path;
  state.cut_lines = 0;
  state.passed_over = 0;
  std::string line;
  for (int k = 0; k < msgbase::kBagHeaderLines && !bag.AtEnd(); ++k) NextLine(state, bag, line);
  while (!bag.AtEnd()) {
    NextLine(state, bag, line);
    HandleLine(state, bag, line);
  }
  // A message still open at the end of its bag text is filed as it stands.
  if (state.message_open) FinishMessage(state);
  bag.Close();
  if (state.passed_over > 0) {
    Log(state, platform::DosBaseNameOf(path),
        std::to_string(state.passed_over) +
            (state.passed_over == 1 ? " message was" : " messages were") +
            " passed over: the area's record of filed messages holds the same message");
  }
  if (state.cut_lines > 0) {
    Log(state, platform::DosBaseNameOf(path),
        std::to_string(state.cut_lines) + " lines longer than " + std::to_string(kMaxLineLength) +
            " characters were cut into lines of that length");
  }
}

}  // namespace distributor
