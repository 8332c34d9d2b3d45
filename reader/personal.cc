// Command I: every message addressed to the user, in every area, the unread ones (past their
// area's last-read mark) first, one row each (area, From, Subject, date); Enter reads the one
// under the cursor. The personal index finds them without reading every message: only the
// rows of the page shown are read, and only folders that changed since the last look.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/base_names.h"
#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "msgbase/personal_index.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

// Rows 3 to 23, the keys on row 24, the terminal's cursor on the row under the list's.
constexpr ListFrame kFrame{.rows = 21,
                           .keys = "PgUp PgDn arrows Home End: move  Enter: read  Esc: back",
                           .cursor_on_item = true};
constexpr int kAreaWidth = 4;
constexpr int kFromWidth = 22;
constexpr int kSubjectWidth = 39;
constexpr int kDateWidth = 8;
// Shown while the index is made from nothing, which reads every message of the base once.
constexpr char kBuilding[] = "Building the index of the mail to you: every message is read once";

// A message to the user: its area's number and its own.
struct Personal {
  std::uint16_t area = 0;
  std::uint32_t number = 0;
};

// The list's rows, unread first, each part in area and number order, taken from the index
// as it stands rather than copied: each area's numbers past its mark are its unread ones.
struct PersonalRows {
  std::vector<msgbase::PersonalArea> index;  // index[k] is area k + 1's
  std::vector<std::size_t> first_unread;     // in index[k].numbers
  // The rows before area k + 1's in each part; one more at the end, the part's size.
  std::vector<std::size_t> unread_before{0};
  std::vector<std::size_t> read_before{0};
  std::size_t size() const { return unread_before.back() + read_before.back(); }
  std::size_t unread() const { return unread_before.back(); }
};

// The index brought up to the base, and its rows.
PersonalRows PersonalMessages(ReaderState& state) {
  std::vector<std::string> folders;
  for (const msgbase::Area& area : state.areas) folders.push_back(area.folder);
  PersonalRows rows;
  rows.index = msgbase::UpdatePersonalIndex(
      state.root, msgbase::kPersonalScratch,
      msgbase::PersonalScopes(state.root, state.user_name, folders),
      [&state](const std::string& folder) {
        SetFileSlot(msgbase::kListingFile);
        return static_cast<std::uint32_t>(msgbase::CountListing(state.root, folder));
      },
      [] {
        platform::ClearScreen();
        PutAt(1, 1, kBuilding, 10, 0);
      });
  for (std::size_t k = 0; k < rows.index.size(); ++k) {
    const float mark = AreaNumbered(state, static_cast<int>(k + 1)).mark;
    const std::vector<std::uint32_t>& numbers = rows.index[k].numbers;
    const auto unread = std::partition_point(
        numbers.begin(), numbers.end(),
        [mark](std::uint32_t number) { return static_cast<float>(number) <= mark; });
    const auto read = static_cast<std::size_t>(unread - numbers.begin());
    rows.first_unread.push_back(read);
    rows.unread_before.push_back(rows.unread_before.back() + numbers.size() - read);
    rows.read_before.push_back(rows.read_before.back() + read);
  }
  return rows;
}

// Row `item` (from 0) of the list.
Personal RowAt(const PersonalRows& rows, std::size_t item) {
  const bool unread = item < rows.unread();
  const std::vector<std::size_t>& before = unread ? rows.unread_before : rows.read_before;
  const std::size_t at = unread ? item : item - rows.unread();
  // The last area whose rows begin at or before the row.
  const auto k = static_cast<std::size_t>(std::upper_bound(before.begin(), before.end(), at) -
                                          before.begin()) -
                 1;
  const std::size_t first = unread ? rows.first_unread[k] : 0;
  return {static_cast<std::uint16_t>(k + 1), rows.index[k].numbers[first + at - before[k]]};
}

std::string RightAligned(const std::string& digits, int width) {
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                     ' ') +
         digits;
}

void DrawRow(const ReaderState& state, PrivateMarksCache& marks, int row, Personal message,
             bool under_cursor) {
  const msgbase::Area& area = AreaNumbered(state, message.area);
  const MessageHeader header = ReadHeader(state, area.folder, static_cast<float>(message.number));
  const bool utf8 = header.present && IsUtf8Message(state, area.folder, message.number);
  const int background = under_cursor ? 1 : 0;
  const bool unread = static_cast<float>(message.number) > area.mark;
  PutAt(row, 1, unread ? "*" : " ", 14, background);
  platform::SetEchoColour(15, background);
  platform::ScreenPut(RightAligned(msgbase::Digits(message.area), kAreaWidth) + "  ");
  platform::SetEchoColour(unread ? 14 : 7, background);
  platform::ScreenPut(Fitted(header.from, kFromWidth, utf8) + " ", TextCodeOf(utf8));
  const std::string mark = PrivateColumn(marks.Of(area.folder), header.side_key);
  const int subject_width = kSubjectWidth - (mark.empty() ? 0 : kPrivateColumns);
  platform::ScreenPut(
      Fitted(header.present ? header.subject : "(no file)", subject_width, utf8) + " ",
      TextCodeOf(utf8));
  if (!mark.empty()) platform::ScreenPut(mark + " ");
  platform::SetEchoColour(11, background);
  platform::ScreenPut(Fitted(header.date, kDateWidth));
}

}  // namespace

void FollowInPersonalIndex(const ReaderState& state, const msgbase::FolderChange& change) {
  const std::string folder = CurrentFolder(state);
  msgbase::FollowFolderChange(state.root, msgbase::kPersonalScratch,
                              msgbase::PersonalScopes(state.root, state.user_name, {folder})[0],
                              change);
}

msgbase::FolderChange BeforeFolderChange(ReaderState& state, msgbase::FolderChange::Kind kind) {
  return {.kind = kind,
          .number = static_cast<std::uint32_t>(Mark(state)),
          .stamp_before =
              platform::ChangeStamp(msgbase::AreaFolderPath(state.root, CurrentFolder(state))),
          .count_before = static_cast<std::uint32_t>(state.message_count)};
}

void PersonalList(ReaderState& state) {
  const PersonalRows messages = PersonalMessages(state);
  ListCursor cursor{.size = static_cast<int>(messages.size()), .rows = kFrame.rows};
  PrivateMarksCache marks(state);
  RunList(
      kFrame, cursor,
      {.top =
           [&](const ListCursor&) {
             PutAt(1, 1,
                   Fitted("Mail to " + state.user_name + ": " +
                              msgbase::Digits(static_cast<float>(messages.size())) + " messages, " +
                              msgbase::Digits(static_cast<float>(messages.unread())) + " unread",
                          79),
                   10, 0);
             PutAt(2, 1,
                   Fitted("  Area  " + Fitted("From", kFromWidth + 1) +
                              Fitted("Subject", kSubjectWidth + 1) + "Date",
                          79),
                   15, 1);
             if (messages.size() == 0)
               PutAt(kFrame.first_row, 1, "No message is addressed to you.", 7, 0);
           },
       .item =
           [&](int row, int item, bool under_cursor) {
             DrawRow(state, marks, row, RowAt(messages, static_cast<std::size_t>(item - 1)),
                     under_cursor);
           },
       .bottom = nullptr,
       .move = nullptr,
       .act =
           [&](ListCursor& cursor, const std::string&, ListKey list_key) {
             if (list_key == ListKey::kEnter && cursor.size > 0) {
               // Read as L reads: the area becomes current, killed messages passed over.
               const Personal message = RowAt(messages, static_cast<std::size_t>(cursor.at - 1));
               if (static_cast<int>(state.current_area + 0.5F) != message.area) {
                 state.current_area = static_cast<float>(message.area);
                 CountCurrentArea(state);
               }
               Mark(state) = static_cast<float>(message.number) - 1;
               NextRead(state);
             }
             return ListStep::kStay;
           }});
}

}  // namespace reader
