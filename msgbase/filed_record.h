// The base's record of the bag messages the distributor filed, one per area folder, by
// the folder's name: root + "\FILED\<folder>.DAT" and the segments the runs since its last
// merge wrote beside it (<folder>.001, .002, ...). A message whose key the area's record
// holds is passed over: the same bytes under the same number line are never filed twice,
// whatever became of the journal or the ledger.
//
// Each file is an 8-byte head, "FILD" and the area's message count when it was written
// (32 bits, low byte first), then 64-bit keys, low byte first, strictly ascending. The
// count of the newest file says how far the record knows the area: the messages past it
// (a run whose journal was removed by hand left them) are keyed from their files.
#ifndef MSGBASE_FILED_RECORD_H_
#define MSGBASE_FILED_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"  // kFiledFolder and its extensions
#include "msgbase/ledger.h"

namespace msgbase {

// A message's key: the first 8 bytes of the SHA-256 of its folder's name (upper case), a
// NUL, and every line of its file from line 2 (the number line) to the end, each with
// CR LF, as they lie in the file.
class FiledKeyHash {
 public:
  void Start(std::string_view folder);
  void AddLine(std::string_view line);
  // Bytes of lines as they lie in a file, line ends included.
  void AddBytes(std::string_view bytes);
  std::uint64_t Key();

 private:
  Digest digest_;
  std::string pending_;  // lines not yet added to the digest: it takes them a block at a time
};

// The key of the message file at the DOS path, in the folder named.
std::uint64_t FiledKeyOfFile(std::string_view folder, std::string_view dos_path);

// Removes what a merge or a build cut short left in FILED.
void RemoveFiledScratch(const std::string& root);

// An area's record for one run, read whole when the run first files into the area.
class FiledRecord {
 public:
  // Reads the record of the area folder `folder`, whose last message is `count`. A record
  // that is not there (no .DAT and no segment) is built from the message files first (an
  // area without messages gets its first file with the run's segment), and one that is damaged (no
  // plain file, a cut or missing head, keys out of order or twice) is moved aside under a
  // dated name and built the same way; the messages past the count the record knows are
  // keyed from their files. What was built or moved aside is said in `log`, a line of the
  // distributor's log for the record's .DAT ("" when nothing was). Before each file is read
  // `trouble` names it; a failure to read one is raised as its run-time error. `trouble` is cleared
  // at the end.
  void Open(const std::string& root, const std::string& folder, float count, std::string& log,
            std::string& trouble);

  // True when the record, or a message of the run, has the key.
  bool Knows(std::uint64_t key) const;
  // A message the run filed.
  void Add(std::uint64_t key);
  // Whether the run has keys for the record: filed messages, or ones keyed from the files.
  bool HasNew() const { return fresh_count_ > 0; }

  // The name the run's segment gets: the next number after the segments there.
  std::string NextSegmentPath() const;
  // Writes the run's keys, sorted, as the segment at the path (new, not synced), with the
  // area's count after the run.
  void WriteSegment(const std::string& path, float count);
  // After the run is committed: once the segments together pass the record's size (or are
  // many), the record is written anew with them merged in, and they go.
  void MergeSegments();

 private:
  std::string Path(std::string_view extension) const;
  void Build(float count, std::string& log, const std::string& why);
  void InsertFresh(std::uint64_t key);

  std::string root_;
  std::string folder_;                             // as VEXODIR.BBS names it
  std::string stem_;                               // FILED\<FOLDER>
  std::vector<std::vector<std::uint64_t>> files_;  // the record's keys, file by file
  std::vector<std::string> segments_;              // their DOS paths, the record's first
  std::uint64_t dat_bytes_ = 0;
  std::uint32_t known_ = 0;  // the area's count in the newest file
  bool has_dat_ = false;     // the first of segments_ is the .DAT
  // The run's keys: an open-addressed set (0 marks a free slot; key 0 is kept apart).
  std::vector<std::uint64_t> fresh_;
  std::size_t fresh_count_ = 0;
  bool fresh_zero_ = false;
};

}  // namespace msgbase

#endif  // MSGBASE_FILED_RECORD_H_
