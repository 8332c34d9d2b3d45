// The commit record and the marking: a message is marked "(Mailed)" only once the bag that
// holds it lies complete and synced under its name, and every packed message gets marked,
// in this run or, after a crash, at the start of the next. The marked copies are written
// together in a folder of their own and synced at once, then each renamed over its message.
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
#include "platform/text_ops.h"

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

// A packed message's note: "<folder> <number> <check>"; folder names hold no blank.
struct PackedNote {
  std::string folder;
  int number = 0;
  std::string_view check;
};

bool ParseNote(std::string_view line, PackedNote& note) {
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return false;
  // The number fills the middle word: a REP's or a command's note is none of this form.
  const auto [end, error] =
      std::from_chars(line.data() + first + 1, line.data() + last, note.number);
  if (error != std::errc() || end != line.data() + last) return false;
  note.folder = line.substr(0, first);
  note.check = line.substr(last + 1);
  return true;
}

// The marked copy of the k-th packed message of the record, in the marking folder.
std::string MarkedCopy(const PackerState& state, size_t k) {
  return msgbase::InFolder(RootFile(state, kMarkFolder),
                           platform::Concat(std::to_string(k + 1), msgbase::kMessageExtension));
}

// Line 2 is part of the key of the area's side file: a message's entry there goes under the
// key of its marked line before the marked copy can get the message's name.
void KeepSideEntry(const PackerState& state, std::string_view folder,
                   const std::vector<std::string>& lines) {
  if (lines.size() < 5) return;
  msgbase::CarryQwkSide(
      state.root, folder, msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]), folder,
      msgbase::QwkSideKey(lines[1] + std::string(msgbase::kMailed), lines[2], lines[3], lines[4]));
}

// When the message file is the packed message of that check, its marked copy ("(Mailed)" at
// the end of line 2, every other byte as it is) is made under `copy`, not yet synced. A copy
// that a run cut short left whole is kept: renamed into place, it finishes that run's mark.
Marking CopyIfPacked(const PackerState& state, const std::string& folder, const std::string& path,
                     std::string_view check, const std::string& copy, bool leftovers) {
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
  KeepSideEntry(state, folder, message.lines);
  if (leftovers && platform::NameTaken(copy)) {
    if (platform::PlainFileExists(copy) && platform::ReadWholeFile(copy) == bytes) {
      return Marking::kMarked;
    }
    platform::DeleteFile(copy);  // a link goes itself, unfollowed
  }
  platform::WriteNewFile(copy, bytes);
  return Marking::kMarked;
}

// The number under which the message packed as `note` gets its marked copy; 0 when there is
// nothing to rename (marked already, or changed). When the file there is another message now
// (the area was renumbered after a crash), the area is searched for it.
int CopyPacked(PackerState& state, const PackedNote& note, const std::string& copy,
               bool leftovers) {
  auto at = [&](int number) {
    const std::string path =
        msgbase::MessagePath(state.root, note.folder, static_cast<float>(number));
    return CopyIfPacked(state, note.folder, path, note.check, copy, leftovers);
  };
  Marking found = at(note.number);
  if (found != Marking::kNotThisMessage) return found == Marking::kMarked ? note.number : 0;
  const int count = static_cast<int>(msgbase::CountListing(state.root, note.folder));
  for (int k = 1; k <= count; ++k) {
    if (k == note.number) continue;
    found = at(k);
    if (found != Marking::kNotThisMessage) return found == Marking::kMarked ? k : 0;
  }
  platform::ConsoleWriteLine(
      "The message packed from " +
      Shown(state, msgbase::MessagePath(state.root, note.folder, static_cast<float>(note.number))) +
      " changed before it was marked: it stays unmarked");
  return 0;
}

void RemoveIfThere(const std::string& path) {
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

}  // namespace

void DropRecord(PackerState& state) {
  platform::DeleteFile(RootFile(state, kRecordName));
  platform::SyncFolder(state.root);
}

std::string MessageCheck(const std::vector<std::string>& lines) {
  return CheckOf(lines[1], lines, 2);
}

void OpenRecord(PackerState& state) {
  state.record.Create(RootFile(state, kRecordName), kRecordHeader);
  state.record.Note(std::string(kBagLabel) + state.bag + ".ZIP", false);
  // The start removed what a run cut short left here.
  platform::MakeScratchFolder(RootFile(state, kMarkFolder));
}

void RecordMessage(PackerState& state, std::string_view folder, int number,
                   const MessageLines& message) {
  constexpr size_t kNotesAtOnce = 1024;
  state.notes.push_back(std::string(folder) + " " + std::to_string(number) + " " +
                        MessageCheck(message.lines));
  if (state.notes.size() >= kNotesAtOnce) WriteNotes(state);
  std::string marked = message.bytes;
  marked.insert(message.second_line_end, msgbase::kMailed);
  if (state.area_has_side) KeepSideEntry(state, folder, message.lines);
  platform::WriteNewFile(MarkedCopy(state, state.packed++), marked);
}

void WriteNotes(PackerState& state) {
  if (state.notes.empty()) return;
  state.record.Notes(state.notes, false);
  state.notes.clear();
}

void RemoveMarkedCopies(PackerState& state) { platform::RemoveTree(RootFile(state, kMarkFolder)); }

void SealRecord(PackerState& state) {
  state.record.Commit();
  state.record.Close();
}

void MarkRecorded(PackerState& state, bool copied_by_this_run) {
  const std::string path = RootFile(state, kRecordName);
  const std::string folder = RootFile(state, kMarkFolder);
  const std::vector<std::string> notes = ReadRecord(path).messages;
  // Finishing a run cut short, a folder that is there holds what it left of its copies.
  const bool leftovers = !copied_by_this_run && !platform::MakeScratchFolder(folder);
  struct Copied {
    size_t note;
    int number;
  };
  std::vector<Copied> copied;
  for (size_t k = 0; k < notes.size(); ++k) {
    PackedNote note;
    if (!ParseNote(notes[k], note)) continue;
    // This run's copies were made from the very bytes it packed, under the lock.
    const int number =
        copied_by_this_run ? note.number : CopyPacked(state, note, MarkedCopy(state, k), leftovers);
    if (number > 0) copied.push_back({k, number});
  }
  // Every marked copy on the disk before any message gets it under its name: after a power
  // cut a message is whole, unmarked or marked, never empty.
  if (!copied.empty()) platform::SyncFileSystem(state.root);
  for (const Copied& one : copied) {
    PackedNote note;
    ParseNote(notes[one.note], note);
    platform::ReplaceFile(
        MarkedCopy(state, one.note),
        msgbase::MessagePath(state.root, note.folder, static_cast<float>(one.number)));
  }
  // The commands the REPs carried, once they went out with them.
  MarkCommandsSent(state, notes);
  // The marks must last before the record that would redo them goes.
  platform::SyncFileSystem(state.root);
  platform::RemoveTree(folder);
  DropRecord(state);
}

bool RecoverInterruptedRun(PackerState& state) {
  const std::string path = RootFile(state, kRecordName);
  const std::string scratch_bag = OutboundFile(state, kBagScratch);
  RemoveIfThere(RootFile(state, kOldMarkScratch));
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
      MarkRecorded(state, false);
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
  platform::RemoveTree(RootFile(state, kMarkFolder));
  RemoveRepScratches(state);
  return true;
}

}  // namespace packer
