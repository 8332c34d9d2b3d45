// The record of filed QWK messages, read a block at a time and written anew merged.
#include "msgbase/qwk_seen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "msgbase/bag_grammar.h"
#include "msgbase/ledger.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_side.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {

namespace {

constexpr std::size_t kBlock = 65536;  // a multiple of kQwkKeySize

// A message file as the distributor filed it from a packet, read back into what its key
// is made of: the number line's number, date and time, the From, To and Subject lines and
// the text after the blank line. False for a file not of that form.
bool ReadFiledQwkMessage(std::string_view dos_path, QwkMessage& message, std::string& side_key) {
  platform::TextChannel in;
  in.OpenInput(dos_path);
  std::vector<std::string> head;
  while (head.size() < 6 && !in.AtEnd()) head.push_back(in.ReadLine());
  message.lines.clear();
  while (!in.AtEnd()) message.lines.push_back(in.ReadLine());
  in.Close();
  if (head.size() < 6 || !head[1].starts_with(kNumberLine) || !head[2].starts_with(kFromLabel) ||
      !head[3].starts_with(kToLabel) || !head[4].starts_with(kSubjectLabel)) {
    return false;
  }
  std::string number = head[1].substr(kNumberLine.size());
  if (number.ends_with(kMailed)) number.resize(number.size() - kMailed.size());
  const std::size_t dot = number.find(" . ");
  if (dot == std::string::npos) return false;
  const std::string when = number.substr(dot + 3);
  const std::size_t blank = when.find(' ');
  if (blank == std::string::npos) return false;
  const std::string digits = platform::Trim(number.substr(0, dot));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      digits.size() > 9) {
    return false;
  }
  message.header.number = std::stol(digits);
  message.header.date = when.substr(0, blank);
  message.header.time = when.substr(blank + 1);
  message.from = head[2].substr(std::string_view(kFromLabel).size());
  message.to = head[3].substr(std::string_view(kToLabel).size());
  message.subject = head[4].substr(std::string_view(kSubjectLabel).size());
  side_key = QwkSideKey(head[1], head[2], head[3], head[4]);
  return true;
}

std::uint64_t KeyOf(Digest& digest) {
  const std::string bytes = digest.Bytes();
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < kQwkKeySize; ++k)
    key = (key << 8) | static_cast<unsigned char>(bytes[k]);
  return key;
}

// A UTF-8 message's lines as its key has them: read as QWK, where 227 ends a line too.
std::vector<std::string> QwkLinesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> split;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::size_t at = 0;
    while (true) {
      const std::size_t end = lines[k].find(kQwkLineEnd, at);
      split.push_back(lines[k].substr(at, end == std::string::npos ? end : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    // The last line's own end was dropped as the text was read.
    if (k + 1 == lines.size() && split.back().empty() && lines[k].ends_with(kQwkLineEnd))
      split.pop_back();
  }
  return split;
}

// The keys a filed message may have been filed under: its header block's From, To and
// Subject are the lines of the file, or, where HEADERS.DAT gave a longer one, its first
// 25 bytes as the header block holds them.
void FieldCandidates(const std::string& board, QwkMessage& message,
                     std::vector<std::uint64_t>& keys) {
  std::string* fields[] = {&message.from, &message.to, &message.subject};
  std::vector<std::string> choices[3];
  for (int k = 0; k < 3; ++k) {
    choices[k].push_back(*fields[k]);
    if (fields[k]->size() > kQwkNameWidth) {
      std::string cut = fields[k]->substr(0, kQwkNameWidth);
      cut.erase(cut.find_last_not_of(' ') + 1);
      choices[k].push_back(cut);
    }
  }
  for (const std::string& from : choices[0]) {
    for (const std::string& to : choices[1]) {
      for (const std::string& subject : choices[2]) {
        message.from = from;
        message.to = to;
        message.subject = subject;
        keys.push_back(QwkKeyOf(board, message));
      }
    }
  }
}

}  // namespace

std::uint64_t QwkFileKeyOf(const std::string& board, std::string_view name,
                           std::string_view content_hash) {
  Digest digest;
  digest.Add(board + '\0' + "FILE" + '\0' + platform::Upper(name) + '\0');
  digest.Add(content_hash);
  return KeyOf(digest);
}

std::uint64_t QwkKeyOf(const std::string& board, const QwkMessage& message) {
  std::string body;
  for (const std::string& line : message.lines) (body += line) += "\r\n";
  return QwkKeyOf(board, message, body);
}

std::uint64_t QwkKeyOf(const std::string& board, const QwkMessage& message, std::string_view body) {
  const QwkHeader& header = message.header;
  std::string head;
  head.reserve(board.size() + message.from.size() + message.to.size() + message.subject.size() +
               64);
  head += board;
  head += '\0';
  head += std::to_string(header.conference);
  head += '\0';
  head += std::to_string(header.number);
  head += '\0';
  head += header.date;
  head += ' ';
  head += header.time;
  head += '\0';
  head += message.from;
  head += '\0';
  head += message.to;
  head += '\0';
  head += message.subject;
  head += '\0';
  // One digest context for all the messages of a run: Bytes() starts it anew.
  thread_local Digest digest;
  digest.Add(head);
  digest.Add(body);
  return KeyOf(digest);
}

QwkSeenReader::QwkSeenReader(std::string_view dos_path) {
  // Opened without following a link or waiting on a FIFO; what it is, fstat then says.
  const std::string host = platform::HostPath(dos_path);
  fd_ = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    done_ = true;
    if (errno != ENOENT) platform::RaiseError(platform::ErrorFromErrno(errno));
    return;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    done_ = true;
    platform::RaiseError(platform::ErrorFromErrno(errno));
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    done_ = true;
    platform::RaiseError(platform::kPathFileAccess);
    return;
  }
  Advance();
}

QwkSeenReader::~QwkSeenReader() {
  if (fd_ >= 0) close(fd_);
}

void QwkSeenReader::Advance() {
  if (done_) return;
  while (buffer_.size() - at_ < kQwkKeySize) {
    // The bytes of a key the last block cut stay in front of the next.
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kBlock);
    const ssize_t n = read(fd_, buffer_.data() + had, kBlock);
    const int failure = errno;
    buffer_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && failure == EINTR) continue;
    if (n <= 0) {
      done_ = true;
      trailing_ = buffer_.size();
      if (n < 0) platform::RaiseError(platform::ErrorFromErrno(failure));
      return;
    }
  }
  key_ = 0;
  for (std::size_t k = kQwkKeySize; k-- > 0;)
    key_ = (key_ << 8) | static_cast<unsigned char>(buffer_[at_ + k]);
  at_ += kQwkKeySize;
}

std::string QwkSeenDamage(std::string_view dos_path) {
  struct stat st;
  if (lstat(platform::HostPath(dos_path).c_str(), &st) != 0) {
    if (errno != ENOENT) platform::RaiseError(platform::ErrorFromErrno(errno));
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "it is no plain file";
  QwkSeenReader record(dos_path);
  bool first = true;
  std::uint64_t last = 0;
  for (; !record.done(); record.Advance()) {
    if (!first && record.key() <= last) {
      return record.key() == last ? "a key is in it twice" : "its keys are out of order";
    }
    last = record.key();
    first = false;
  }
  if (record.trailing() != 0) return "its size is no multiple of 8 bytes";
  return "";
}

long BuildQwkSeen(const std::string& root, const std::string& board, std::string_view dos_path) {
  const QwkMap map = LoadQwkMap(root);
  std::vector<std::uint64_t> keys;
  long files = 0;
  std::vector<bool> seen(65536);
  for (const QwkConferenceEntry& entry : map.conferences) {
    if (platform::Upper(entry.board) != platform::Upper(board) || seen[entry.number]) continue;
    seen[entry.number] = true;
    const QwkConferenceEntry* counts = FindQwkConference(map, board, entry.number);
    if (counts == nullptr || !platform::FolderExists(AreaFolderPath(root, counts->folder)))
      continue;
    std::set<std::string> utf8;  // side keys of the messages filed as UTF-8
    ReadQwkSide(root, counts->folder, [&utf8](const std::string& key, const QwkSideEntry& side) {
      if (side.utf8) {
        utf8.insert(key);
      } else {
        utf8.erase(key);
      }
    });
    const float count = CountListing(root, counts->folder);
    for (float n = 1; n <= count; n = n + 1) {
      const std::string path = MessagePath(root, counts->folder, n);
      QwkMessage message;
      std::string side_key;
      if (!platform::FileExists(path) || !ReadFiledQwkMessage(path, message, side_key)) continue;
      message.header.conference = entry.number;
      if (utf8.count(side_key) != 0) message.lines = QwkLinesOf(message.lines);
      FieldCandidates(board, message, keys);
      ++files;
    }
  }
  // The bulletin files, each filed as a message whose subject is its name: keyed by the
  // bytes its text stands for, with either line end and with or without the last one.
  const QwkBulletinsEntry* bulletins = FindQwkBulletins(map, board);
  if (bulletins != nullptr && platform::FolderExists(AreaFolderPath(root, bulletins->folder))) {
    const float count = CountListing(root, bulletins->folder);
    for (float n = 1; n <= count; n = n + 1) {
      const std::string path = MessagePath(root, bulletins->folder, n);
      QwkMessage message;
      std::string side_key;
      if (!platform::FileExists(path) || !ReadFiledQwkMessage(path, message, side_key)) continue;
      for (const char* end : {"\r\n", "\n"}) {
        std::string bytes;
        for (const std::string& line : message.lines) bytes += line + end;
        for (const bool last : {true, false}) {
          if (!last && !bytes.empty()) bytes.resize(bytes.size() - std::string_view(end).size());
          if (!last && message.lines.empty()) continue;
          Digest digest;
          digest.Add(bytes);
          keys.push_back(QwkFileKeyOf(board, message.subject, digest.Hex()));
        }
      }
      ++files;
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::string bytes;
  bytes.reserve(keys.size() * kQwkKeySize);
  for (const std::uint64_t key : keys) {
    for (std::size_t k = 0; k < kQwkKeySize; ++k)
      bytes += static_cast<char>((key >> (8 * k)) & 0xFF);
  }
  platform::WriteNewFile(dos_path, bytes);
  platform::SyncFile(dos_path);
  return files;
}

void MergeQwkKeys(std::string_view from, std::string_view into, std::vector<QwkKeyed>& keys,
                  std::vector<bool>& known, platform::TextChannel::Sync sync) {
  std::sort(keys.begin(), keys.end());
  QwkSeenReader old(from);
  platform::TextChannel out;
  if (sync == platform::TextChannel::Sync::kSynced) {
    out.OpenReplacing(std::string(into));
  } else {
    if (platform::NameExists(into)) platform::DeleteFile(into);
    out.OpenNew(into, sync);
  }
  std::string bytes;
  auto put = [&](std::uint64_t key) {
    for (std::size_t k = 0; k < kQwkKeySize; ++k)
      bytes += static_cast<char>((key >> (8 * k)) & 0xFF);
    if (bytes.size() >= kBlock) {
      out.Write(bytes);
      bytes.clear();
    }
  };
  bool have_last = false;
  std::uint64_t last = 0;
  auto emit = [&](std::uint64_t key) {
    if (have_last && key == last) return;
    put(key);
    last = key;
    have_last = true;
  };
  std::size_t k = 0;
  while (k < keys.size() || !old.done()) {
    if (k < keys.size() && (old.done() || keys[k].key < old.key())) {
      if (have_last && keys[k].key == last) known[keys[k].index] = true;
      emit(keys[k].key);
      ++k;
    } else if (k < keys.size() && keys[k].key == old.key()) {
      known[keys[k].index] = true;
      emit(keys[k].key);
      ++k;
    } else {
      emit(old.key());
      old.Advance();
    }
  }
  out.Write(bytes);
  out.Close();
}

}  // namespace msgbase
