// A real QWK reader as the oracle: MultiMail (`mm`) in a terminal of its own, with its own
// home, configuration and folders, driven key by key. It opens a packet and reads back every
// letter as it shows it, and the replies it keeps for that packet.
#ifndef TESTS_E2E_MULTIMAIL_H_
#define TESTS_E2E_MULTIMAIL_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// A letter or a reply as MultiMail's letter window shows it. Text is UTF-8 as the terminal
// shows it; MultiMail's console character set is Latin-1, so code page 437 letters that
// Latin-1 has come out as themselves.
struct MmLetter {
  std::string area;  // the area's description, as the area list and the status line show it
  int number = 0;    // Msg#: the packet's number (a reply: its place among the replies)
  std::string date;  // "mm-dd-yy hh:mm"
  std::string from;
  std::string to;
  std::string subject;
  bool is_private = false;  // the letter window's "Pvt" flag is lit
  std::vector<std::string> text;
  // A reply only: the number of the letter of its area that MultiMail finds it answers (it
  // asks "A reply exists. Re-edit it?" on R there); 0 for none.
  int reply_to = 0;
};

// One area of the area list.
struct MmArea {
  std::string number;  // "0", "12", or "REPLY", "PERS"
  std::string name;
  int total = 0;
};

class MultiMail {
 public:
  // Makes `home` (a fresh folder) MultiMail's home: .mmailrc and its folders down/, up/ and
  // save/ under mmail/.
  explicit MultiMail(std::string home);

  // Whether the program is installed; a test skips with a clear line when not.
  static bool Installed();

  // Where MultiMail looks for packets and keeps the reply packet of BBSID.QWK (as
  // "bbsid.rep", in lower case).
  std::string PacketDir() const;
  std::string ReplyDir() const;

  // Opens the packet (a copy in PacketDir: MultiMail writes its read marks into the packet)
  // and reads every letter of every conference, in the area list's order and by number.
  // Fails the test (and gives what it read) when a screen does not come.
  std::vector<MmLetter> ReadLetters(const std::string& packet);
  // Opens the packet with the reply packet that lies in ReplyDir and reads every reply of
  // the REPLY area, with the letter each answers.
  std::vector<MmLetter> ReadReplies(const std::string& packet);
  // The area list as it showed when the packet was last opened.
  const std::vector<MmArea>& areas() const { return areas_; }
  // The last screen, for a failure message.
  std::string LastScreen() const { return last_screen_; }

 private:
  std::unique_ptr<Terminal> Open(const std::string& packet);
  std::vector<MmArea> ReadAreaList(Terminal& mm);
  bool Highlight(Terminal& mm, const std::string& area_number);
  bool ReadLetterWindow(Terminal& mm, MmLetter& letter);
  std::vector<MmLetter> ReadOpenArea(Terminal& mm, const MmArea& area);

  std::string home_;
  std::vector<MmArea> areas_;
  std::string last_screen_;
};

}  // namespace e2e

#endif  // TESTS_E2E_MULTIMAIL_H_
