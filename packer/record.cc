// The commit record and the marking: a message is marked "(Mailed)" only once the bag that
// holds it lies complete and synced under its name, and every packed message gets marked,
// in this run or, after a crash, at the start of the next.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/bag_grammar.h"
#include "msgbase/line_hash.h"
#include "msgbase/message_count.h"
#include "msgbase/qwk_side.h"
#include "packer/packer.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace packer {
namespace {

// The record's title; a record of the earlier format has it as its first line, unchecked,
// and an end line "End: <messages>" where the commit line is now.
constexpr char kRecordHeader[] = "Molska commit record";
constexpr std::string_view kBagLabel = "Bag: ";
constexpr std::string_view kEndLabel = "End: ";

// The notes of a record as read back: the bag's name first, then one per message.
struct Record {
  msgbase::IntentLogText::Kind kind = msgbase::IntentLogText::Kind::kValid;
  bool complete = false;
  std::string bag;
  std::vector<std::string> messages;
  std::string why;  // of a record that cannot be trusted
};

Record ReadRecord(const std::string& path) {
  msgbase::IntentLogText text = msgbase::ReadIntentLog(path, kRecordHeader, kRecordHeader);
  Record record;
  record.kind = text.kind;
  record.why = text.why;
  record.complete = text.committed;
  if (text.kind == msgbase::IntentLogText::Kind::kOldFormat) {
    // Its lines behind the title and the bag line, up to the end line of a complete bag.
    record.complete = false;
    for (size_t k = 1; k < text.notes.size() && !record.complete; ++k) {
      record.complete = text.notes[k].starts_with(kEndLabel);
      if (!record.complete) record.messages.push_back(std::move(text.notes[k]));
    }
  } else {
    for (size_t k = 1; k < text.notes.size(); ++k)
      record.messages.push_back(std::move(text.notes[k]));
  }
  if (text.notes.empty() || !text.notes[0].starts_with(kBagLabel)) {
    record.complete = false;
  } else {
    record.bag = text.notes[0].substr(kBagLabel.size());
  }
  return record;
}

enum class Marking { kMarked, kAlreadyMarked, kNotThisMessage };

// The check of a message: the hash of its lines, the first given apart.
std::string CheckOf(std::string_view first, const std::vector<std::string>& lines, size_t from) {
  msgbase::LineHash hash;
  hash.Add(first);
  for (size_t k = from; k < lines.size(); ++k) hash.Add(lines[k]);
  return hash.Hex();
}

// Marks the message file when it is the packed message of that check: "(Mailed)" goes to
// the end of line 2, every other byte stays. The file is written whole under a scratch name
// in the root and renamed over the message. Line 2 is part of the key of the area's side
// file, so a message's entry there goes under the marked key first.
Marking MarkIfPacked(const PackerState& state, const std::string& folder, const std::string& path,
                     std::string_view check) {
  // A file that is not there is not this message; one that cannot be read ends the run,
  // and the record stays for the next run to finish the marking.
  if (!platform::FileExists(path)) return Marking::kNotThisMessage;
  std::string bytes = platform::ReadWholeFile(path);
  const MessageLines message = SplitMessage(bytes);
  if (message.lines.size() < 2) return Marking::kNotThisMessage;
  std::string_view number_line = message.lines[1];
  const bool marked = number_line.ends_with(msgbase::kMailed);
  if (marked) number_line.remove_suffix(msgbase::kMailed.size());
  if (CheckOf(number_line, message.lines, 2) != check) return Marking::kNotThisMessage;
  if (marked) return Marking::kAlreadyMarked;
  bytes.insert(message.second_line_end, msgbase::kMailed);
  if (message.lines.size() >= 5) {
    const std::vector<std::string>& lines = message.lines;
    msgbase::CarryQwkSide(state.root, folder,
                          msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]), folder,
                          msgbase::QwkSideKey(lines[1] + std::string(msgbase::kMailed), lines[2],
                                              lines[3], lines[4]));
  }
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
  if (MarkIfPacked(state, folder, path, check) != Marking::kNotThisMessage) return;
  const int count = static_cast<int>(msgbase::CountListing(state.root, folder));
  for (int k = 1; k <= count; ++k) {
    if (k == number) continue;
    const std::string other = msgbase::MessagePath(state.root, folder, static_cast<float>(k));
    if (MarkIfPacked(state, folder, other, check) != Marking::kNotThisMessage) return;
  }
  platform::ConsoleWriteLine("The message packed from " + Shown(state, path) +
                             " changed before it was marked: it stays unmarked");
}

void RemoveIfThere(const std::string& path) {
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

}  // namespace

std::string MessageCheck(const std::vector<std::string>& lines) {
  return CheckOf(lines[1], lines, 2);
}

void OpenRecord(PackerState& state) {
  state.record.Create(RootFile(state, kRecordName), kRecordHeader);
  state.record.Note(std::string(kBagLabel) + state.bag + ".ZIP", false);
}

void RecordMessage(PackerState& state, std::string_view folder, int number,
                   std::string_view check) {
  state.record.Note(std::string(folder) + " " + std::to_string(number) + " " + std::string(check),
                    false);
}

void SealRecord(PackerState& state) {
  state.record.Commit();
  state.record.Close();
}

void MarkRecorded(PackerState& state) {
  const std::string path = RootFile(state, kRecordName);
  for (const std::string& line : ReadRecord(path).messages) {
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
  // The marks must last before the record that would redo them goes.
  platform::SyncFileSystem(state.root);
  platform::DeleteFile(path);
}

bool RecoverInterruptedRun(PackerState& state) {
  const std::string path = RootFile(state, kRecordName);
  const std::string scratch_bag = OutboundFile(state, kBagScratch);
  RemoveIfThere(RootFile(state, kMarkScratch));
  if (platform::FileExists(path)) {
    const Record record = ReadRecord(path);
    if (record.kind == msgbase::IntentLogText::Kind::kUntrusted) {
      const std::string kept = msgbase::KeepAside(path);
      platform::ConsoleWriteLine("The commit record " + std::string(kRecordName) +
                                 " cannot be trusted (" + record.why +
                                 "): nothing of it was marked, it is kept as " + kept);
    } else if (record.complete && !platform::FileExists(scratch_bag)) {
      // The bag got its name: its messages went out, so they are marked now.
      platform::ConsoleWriteLine("Marking the mail of " + std::string(kOutbound) + "\\" +
                                 record.bag + ", packed by a run that was cut short");
      state.step = "marking the mail of " + std::string(kOutbound) + "\\" + record.bag;
      state.record_must_stay = true;
      FinishRepNames(state, record.messages);
      MarkRecorded(state);
      state.record_must_stay = false;
    } else {
      // The bag never got its name: nothing of it went out, its mail is packed again.
      platform::DeleteFile(path);
    }
  }
  if (const std::string kept = msgbase::KeptAsideLog(state.root, kRecordName); !kept.empty()) {
    platform::ConsoleWriteLine("Nothing packed: the commit record " + kept +
                               " could not be trusted and was kept aside; look at it (its "
                               "messages may need marking by hand), then remove it");
    return false;
  }
  RemoveIfThere(scratch_bag);
  RemoveIfThere(RootFile(state, kBodyScratch));
  RemoveRepScratches(state);
  return true;
}

}  // namespace packer
