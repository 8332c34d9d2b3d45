// The commit record and the marking: a message is marked "(Mailed)" only once the bag that
// holds it lies complete and synced under its name, and every packed message gets marked,
// in this run or, after a crash, at the start of the next.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "msgbase/bag_grammar.h"
#include "msgbase/message_count.h"
#include "packer/packer.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace packer {
namespace {

constexpr char kRecordHeader[] = "Molska commit record";
constexpr std::string_view kBagLabel = "Bag: ";
constexpr std::string_view kEndLabel = "End: ";

enum class Marking { kMarked, kAlreadyMarked, kNotThisMessage };

// FNV-1a, 64 bits, over the lines and their line ends.
std::string CheckOf(std::string_view first, const std::vector<std::string>& lines, size_t from) {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](std::string_view text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
    for (const char c : {'\r', '\n'}) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
  };
  add(first);
  for (size_t k = from; k < lines.size(); ++k) add(lines[k]);
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// Marks the message file when it is the packed message of that check: "(Mailed)" goes to
// the end of line 2, every other byte stays. The file is written whole under a scratch name
// in the root and renamed over the message.
Marking MarkIfPacked(const PackerState& state, const std::string& path, std::string_view check) {
  std::string bytes;
  try {
    bytes = platform::ReadWholeFile(path);
  } catch (const PackFailure&) {
    return Marking::kNotThisMessage;  // gone, or not readable: not this message
  }
  const MessageLines message = SplitMessage(bytes);
  if (message.lines.size() < 2) return Marking::kNotThisMessage;
  std::string_view number_line = message.lines[1];
  const bool marked = number_line.ends_with(msgbase::kMailed);
  if (marked) number_line.remove_suffix(msgbase::kMailed.size());
  if (CheckOf(number_line, message.lines, 2) != check) return Marking::kNotThisMessage;
  if (marked) return Marking::kAlreadyMarked;
  bytes.insert(message.second_line_end, msgbase::kMailed);
  // No scratch is left here: the start removes a leftover, the rename below this one's.
  const std::string scratch = RootFile(state, kMarkScratch);
  platform::WriteNewFile(scratch, bytes);
  // Its bytes on the disk before its name is: after a power cut the message is whole, old
  // or marked, never empty.
  platform::SyncFile(scratch);
  platform::ReplaceFile(scratch, path);
  return Marking::kMarked;
}

// A message packed as `number` is marked there; when the file there is another message now
// (the area was renumbered after a crash), the area is searched for it.
void MarkPacked(PackerState& state, const std::string& folder, int number, std::string_view check) {
  const std::string path = msgbase::MessagePath(state.root, folder, static_cast<float>(number));
  if (MarkIfPacked(state, path, check) != Marking::kNotThisMessage) return;
  const int count = static_cast<int>(msgbase::CountListing(state.root, folder));
  for (int k = 1; k <= count; ++k) {
    if (k == number) continue;
    const std::string other = msgbase::MessagePath(state.root, folder, static_cast<float>(k));
    if (MarkIfPacked(state, other, check) != Marking::kNotThisMessage) return;
  }
  platform::ConsoleWriteLine("The message packed from " + Shown(state, path) +
                             " changed before it was marked: it stays unmarked");
}

// The record's lines behind its first two, without reading them all at once: false when
// the record holds no end line (the bag was never complete).
bool RecordIsComplete(const std::string& path, std::string* bag) {
  platform::TextChannel record;
  record.OpenInput(path);
  if (record.AtEnd() || record.ReadLine() != kRecordHeader || record.AtEnd()) return false;
  const std::string bag_line = record.ReadLine();
  if (!bag_line.starts_with(kBagLabel)) return false;
  *bag = bag_line.substr(kBagLabel.size());
  bool complete = false;
  while (!record.AtEnd()) complete = record.ReadLine().starts_with(kEndLabel);
  return complete;
}

void RemoveIfThere(const std::string& path) {
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

}  // namespace

std::string MessageCheck(const std::vector<std::string>& lines) {
  return CheckOf(lines[1], lines, 2);
}

void OpenRecord(PackerState& state) {
  state.record.OpenOutput(RootFile(state, kRecordName));
  state.record.WriteLine(kRecordHeader);
  state.record.WriteLine(std::string(kBagLabel) + state.bag + ".ZIP");
}

void RecordMessage(PackerState& state, std::string_view folder, int number,
                   std::string_view check) {
  state.record.WriteLine(std::string(folder) + " " + std::to_string(number) + " " +
                         std::string(check));
}

void SealRecord(PackerState& state) {
  state.record.WriteLine(std::string(kEndLabel) + std::to_string(state.messages));
  state.record.Close();
  platform::SyncFile(RootFile(state, kRecordName));
  platform::SyncFolder(state.root);
}

void MarkRecorded(PackerState& state) {
  const std::string path = RootFile(state, kRecordName);
  platform::TextChannel record;
  record.OpenInput(path);
  record.ReadLine();
  record.ReadLine();
  while (!record.AtEnd()) {
    const std::string line = record.ReadLine();
    if (line.starts_with(kEndLabel)) break;
    // Folder names hold no blank; the check is the last word.
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    int number = 0;
    if (first == std::string::npos || first == last ||
        std::from_chars(line.data() + first + 1, line.data() + last, number).ec != std::errc()) {
      continue;
    }
    MarkPacked(state, line.substr(0, first), number, std::string_view(line).substr(last + 1));
  }
  record.Close();
  // The marks must last before the record that would redo them goes.
  platform::SyncFileSystem(state.root);
  platform::DeleteFile(path);
}

void RecoverInterruptedRun(PackerState& state) {
  const std::string path = RootFile(state, kRecordName);
  const std::string scratch_bag = OutboundFile(state, kBagScratch);
  RemoveIfThere(RootFile(state, kMarkScratch));
  if (platform::FileExists(path)) {
    std::string bag;
    if (RecordIsComplete(path, &bag) && !platform::FileExists(scratch_bag)) {
      // The bag got its name: its messages went out, so they are marked now.
      platform::ConsoleWriteLine("Marking the mail of " + std::string(kOutbound) + "\\" + bag +
                                 ", packed by a run that was cut short");
      state.step = "marking the mail of " + std::string(kOutbound) + "\\" + bag;
      state.record_must_stay = true;
      MarkRecorded(state);
      state.record_must_stay = false;
    } else {
      // The bag never got its name: nothing of it went out, its mail is packed again.
      platform::DeleteFile(path);
    }
  }
  RemoveIfThere(scratch_bag);
  RemoveIfThere(RootFile(state, kBodyScratch));
}

}  // namespace packer
