// The routines the command loop dispatches to, one source file each.
#ifndef READER_COMMANDS_H_
#define READER_COMMANDS_H_

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "msgbase/personal_index.h"
#include "msgbase/qwk_side.h"
#include "reader/state.h"

namespace reader {

// Start-up and the loop (command_loop.cc).
int RunReader(char** environment);
// Arguments (options.cc): --help, --version, or --new-base and its options; the exit status.
int RunWithArguments(int argc, char** argv);
void TitleScreen();                    // title_screen.cc
void ReadProfile(ReaderState& state);  // profile.cc
// The marks of root + "\LASTMARK.BBS", area 1 first, as many as the table holds at most.
std::vector<float> ReadMarks(const std::string& root);  // marks.cc
bool WriteMarks(ReaderState& state);                    // marks.cc; false when the disk had no room
// The area table: the marks, then the areas of the directory, each with its mark.
void LoadAreaTable(ReaderState& state);  // area_table.cc
void ReaderErrorHandler(int code);       // error_handler.cc
// The place of the error the handler could not handle (it ended the reader); "" for none.
std::string& UnhandledErrorPlace();  // error_handler.cc

// The user's editor (editor.cc): the command that runs (the profile's, else $VISUAL,
// $EDITOR, nano or vi), the profile's command cut at the first "." of its program's name,
// the header's name for it, and one run on the work file in the terminal's character set.
std::string EditorToRun(const ReaderState& state);
void CutEditorCommand(ReaderState& state);
void FinishEditorDisplay(ReaderState& state);
// The work file comes in code page 437, or for a board's UTF-8 message in UTF-8. In a
// board's area on a UTF-8 terminal it comes back UTF-8 when it was, or when it holds a
// character code page 437 lacks (RunEditor gives true), and code page 437 otherwise; on
// any other terminal, and in the hub's areas, it always comes back code page 437, the
// characters it lacks replaced and counted on the screen.
enum class WorkText { kCp437, kUtf8 };
bool RunEditor(const ReaderState& state, const std::string& work_file,
               WorkText text = WorkText::kCp437, bool board = false);
// The text of an E or R under way when a signal ended the run: a copy of the work file
// under a dated name in the root; and at the next start, the copies named once, the menu's
// notice saying where the last one is (compose.cc).
void KeepUnfinishedWork(const ReaderState& state);
void NameKeptWork(ReaderState& state);

// The reader's message count of the current area (area_count.cc): the area number brought
// into 1..N, the folder counted, the area's mark lowered to the count.
void CountCurrentArea(ReaderState& state);
// The path of the next message of an area whose count is `count`. A new message never
// replaces a file: when that name is taken the count was wrong, so the folder is counted
// again (`count` then holds the new count); a name still taken is error 58.
std::string NextMessagePath(ReaderState& state, const std::string& folder, float& count);
// Runs TAMSEL or MOLSKA (`program`, the link's name with .EXE) from the root with the base
// lock handed down for the run. A program that is not there is named, with the folder it
// was looked for in and `what_stays` (what becomes of the mail), until a key: false then.
bool RunWithLock(ReaderState& state, std::string_view link, std::string_view program,
                 std::string_view what_stays);

void AreaSelection(ReaderState& state);  // area_select.cc (A)
// The paged area list and the "Choose a message area: " answer, shared by A and C.
std::string AreaList(ReaderState& state);  // area_select.cc
// The area an answer to either question names: its numeric value to the nearest area,
// brought into 1..N (0, negative numbers and texts without a number give area 1).
float ChosenArea(std::string_view answer, int areas);  // area_select.cc
[[noreturn]] void Quit(ReaderState& state);            // quit.cc (Q)
void CommandShell();                                   // shell.cc (O)
void DeleteMessage(ReaderState& state);                // delete.cc (D)
void KillAll(ReaderState& state);                      // delete.cc (K)
void HeaderScan(ReaderState& state);                   // scan.cc (S)
void PrintMessage(ReaderState& state);                 // print.cc (P)
void CopyMessage(ReaderState& state);                  // copy.cc (C)
void StepArea(ReaderState& state, int step);           // step_area.cc (+ and -)
void Reply(ReaderState& state);                        // compose.cc (R)
void Enter(ReaderState& state);                        // compose.cc (E)
void Modify(ReaderState& state);                       // compose.cc (M)
void NextRead(ReaderState& state);                     // read.cc (N, empty line)
void NumberedRead(ReaderState& state);                 // read.cc (a number)
void NextUnread(ReaderState& state);                   // next_unread.cc (U)
void AreaCounts(ReaderState& state);                   // area_counts.cc (G)
// In G's list, X: a board conference's drop, or an added conference, for the next REP.
void ConferenceCommand(ReaderState& state, int area);  // conference_command.cc
// The folders of the areas whose conference is dropped or is to be, in upper case.
std::set<std::string> DroppedFolders(const ReaderState& state);  // conference_command.cc
void MessageList(ReaderState& state);                            // message_list.cc (L)
void NextInThread(ReaderState& state);                           // thread.cc (T)
void Pager(ReaderState& state);                                  // pager.cc (V)
void HelpScreen(ReaderState& state);                             // help.cc (?)

void Find(ReaderState& state);          // find.cc (F)
void PersonalList(ReaderState& state);  // personal.cc (I)
// personal.cc: the personal index kept up with D, K and M in the current area. What the
// current folder is before the change (the mark's message, the count), and, after it, the
// folder's entry brought to follow it.
msgbase::FolderChange BeforeFolderChange(ReaderState& state, msgbase::FolderChange::Kind kind);
void FollowInPersonalIndex(const ReaderState& state, const msgbase::FolderChange& change);
void SaveMessage(ReaderState& state);  // save.cc (W)
// The message of the mark read as a numbered read does, every occurrence of the text
// (case-blind) standing out: `text` in code page 437, `utf8_text` the same in UTF-8 for a
// message in UTF-8 (read.cc).
void ReadHighlighted(ReaderState& state, std::string_view text, std::string_view utf8_text);
// bulletin_view.cc: a board's bulletin drawn for a whole screen (ANSI art, a menu) is shown
// on a screen of its own, a page at a time. True for a message of a bulletin area whose
// text moves the cursor off its row or clears the screen.
bool IsScreenBulletin(const ReaderState& state, const std::string& folder,
                      const std::string& message_dos_path);
// Shows it from its text's first byte to its last (or to Q or Esc at a page), then gives
// the screen back as it was. The message's bytes stay as they are.
void ViewBulletin(const ReaderState& state, const std::string& folder,
                  const std::string& message_dos_path);
// One line of the root's TAGLINES.BBS at random, for E and R; "" without one (tagline.cc).
std::string RandomTagline(const ReaderState& state);

// board_name.cc: the areas of a QWK board. The user's name as the board of the current area
// knows it; "" for an area of no board.
std::string BoardUserName(const ReaderState& state);
// The user's own name: the profile's exactly, or the board's in any case.
bool IsOwnName(const ReaderState& state, std::string_view board_name, std::string_view name);
// The name ReplyRecipient takes as the user's: the From line's author when that is the
// user's own name by IsOwnName, else the profile's.
std::string OwnNameFor(const ReaderState& state, std::string_view board_name,
                       std::string_view from_line);
// True for an area folder that files a board's conference (by the conference map).
bool IsBoardFolder(const ReaderState& state, std::string_view folder);
// True for the area folder of a board's bulletins (by the conference map): no conference,
// its messages the board's bulletin files as they came.
bool IsBulletinFolder(const ReaderState& state, std::string_view folder);
// True when the area's side file marks the message UTF-8.
bool SideMarksUtf8(const ReaderState& state, std::string_view folder,
                   std::string_view message_dos_path);
// How the messages of an area are written: the hub's areas hold code page 437 alone; a
// board's area holds Ctrl-A codes, and a message its side file marks UTF-8 is UTF-8.
struct MessageText {
  bool board = false;
  bool utf8 = false;
};
MessageText TextOfMessage(const ReaderState& state, std::string_view folder,
                          std::string_view message_dos_path);
// What a reply in the current area takes from the board, by the answered message's header
// lines 1 to 5 as stored.
struct BoardReply {
  bool board = false;           // the area files a board's conference
  msgbase::QwkSideEntry entry;  // private when the answered one is; the board's number of it
};
BoardReply BoardReplyOf(const ReaderState& state, const std::string (&answered)[6]);
// The messages of an area that its side file keeps as private, by side key; `board` is
// false, and no key kept, for an area of no board, where nothing is marked.
struct PrivateMarks {
  bool board = false;
  std::unordered_set<std::string> keys;
};
PrivateMarks LoadPrivateMarks(const ReaderState& state, std::string_view folder);
// The marks of the areas a list of several areas shows, each side file read once.
class PrivateMarksCache {
 public:
  explicit PrivateMarksCache(const ReaderState& state) : state_(state) {}
  const PrivateMarks& Of(const std::string& folder);

 private:
  const ReaderState& state_;
  std::unordered_map<std::string, PrivateMarks> folders_;
};
// The text a list row or a read header shows for a private message.
inline constexpr char kPrivateMark[] = "Pvt";
// What a list row shows at the end of its subject column for the message of that side key:
// "" in an area of no board, whose rows stay as they are; in a board's area the mark for a
// private message, blanks for another, the subject column giving up kPrivateColumns
// columns for it and the blank before it.
std::string PrivateColumn(const PrivateMarks& marks, std::string_view key);
inline constexpr int kPrivateColumns = 4;
// The same behind a read message's number line: "  Pvt" for a private message of a board's
// area (by its side key), else "".
std::string PrivateNote(const ReaderState& state, const std::string& folder,
                        std::string_view side_key);

}  // namespace reader

#endif  // READER_COMMANDS_H_
