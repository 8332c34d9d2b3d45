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

// The index brought up to the base, its messages with the unread ones first, each part in
// area and number order.
std::vector<Personal> PersonalMessages(ReaderState& state) {
  std::vector<std::string> folders;
  for (const msgbase::Area& area : state.areas) folders.push_back(area.folder);
  const std::vector<msgbase::PersonalArea> index = msgbase::UpdatePersonalIndex(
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
  std::vector<Personal> unread;
  std::vector<Personal> read;
  for (std::size_t k = 0; k < index.size(); ++k) {
    const auto area = static_cast<std::uint16_t>(k + 1);
    const float mark = AreaNumbered(state, area).mark;
    for (const std::uint32_t number : index[k].numbers) {
      (static_cast<float>(number) > mark ? unread : read).push_back({area, number});
    }
  }
  unread.insert(unread.end(), read.begin(), read.end());
  return unread;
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
  const std::vector<Personal> messages = PersonalMessages(state);
  const auto unread =
      static_cast<int>(std::count_if(messages.begin(), messages.end(), [&state](Personal message) {
        return static_cast<float>(message.number) > AreaNumbered(state, message.area).mark;
      }));
  ListCursor cursor{.size = static_cast<int>(messages.size()), .rows = kFrame.rows};
  PrivateMarksCache marks(state);
  RunList(
      kFrame, cursor,
      {.top =
           [&](const ListCursor&) {
             PutAt(1, 1,
                   Fitted("Mail to " + state.user_name + ": " +
                              msgbase::Digits(static_cast<float>(messages.size())) + " messages, " +
                              msgbase::Digits(static_cast<float>(unread)) + " unread",
                          79),
                   10, 0);
             PutAt(2, 1,
                   Fitted("  Area  " + Fitted("From", kFromWidth + 1) +
                              Fitted("Subject", kSubjectWidth + 1) + "Date",
                          79),
                   15, 1);
             if (messages.empty())
               PutAt(kFrame.first_row, 1, "No message is addressed to you.", 7, 0);
           },
       .item =
           [&](int row, int item, bool under_cursor) {
             DrawRow(state, marks, row, messages[static_cast<std::size_t>(item - 1)], under_cursor);
           },
       .bottom = nullptr,
       .move = nullptr,
       .act =
           [&](ListCursor& cursor, const std::string&, ListKey list_key) {
             if (list_key == ListKey::kEnter && cursor.size > 0) {
               // Read as L reads: the area becomes current, killed messages passed over.
               const Personal message = messages[static_cast<std::size_t>(cursor.at - 1)];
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
