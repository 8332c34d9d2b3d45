// Command F: a case-blind search of the From, To and Subject fields and the bodies of the
// current area ("F text") or of every area ("F* text"), its hits in a list that Enter reads
// from; F alone goes on to the next hit of the last search. Only one page of hits is held:
// moving past it searches on from its edge, so memory stays the same for any number.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/message_search.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_side.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// The list: a title row, a heading row, the hits in rows 3 to 23, the keys in row 25.
constexpr ListFrame kFrame{
    .rows = 21,
    .keys_row = 25,
    .keys = "Up/Down, PgUp/PgDn, Home/End move; Enter reads; Q or Esc goes back",
    .keys_colour = 15};
constexpr int kPageRows = kFrame.rows;
// The columns of a hit's row, which stops one column short of the edge so it never wraps.
constexpr int kAreaWidth = 4;
constexpr int kNumberWidth = 6;
constexpr int kFromWidth = 24;
constexpr int kRowWidth = 79;

// A message by area and number; number 0 stands before the area's first message.
struct Place {
  int area = 0;
  float number = 0;
};

// What one search looks through: areas first to last, and the count of each, taken when
// the search starts.
struct Scope {
  int first = 1;
  int last = 1;
  std::vector<float> counts;  // counts[area - first]
  std::vector<bool> board;    // board[area - first]: the area files a board's conference
};

// The searches of one text. A board's messages are searched without their Ctrl-A codes,
// for the text as typed in UTF-8 (when that differs from its code page 437 form) and in
// code page 437: the one cannot occur in the other's messages but by a rare accident.
struct Searches {
  Searches(const std::string& cp437, const std::string& utf8)
      : hub(cp437), board(cp437, msgbase::Folding::kCp437, true) {
    if (!utf8.empty() && utf8 != cp437) board_utf8.emplace(utf8, msgbase::Folding::kUtf8, true);
  }
  msgbase::MessageSearch hub;
  msgbase::MessageSearch board;
  std::optional<msgbase::MessageSearch> board_utf8;
};

Scope ScopeOf(ReaderState& state, bool every_area) {
  Scope scope;
  const int current = static_cast<int>(state.current_area + 0.5F);
  scope.first = every_area ? 1 : current;
  scope.last = every_area ? std::max(1, AreaCount(state)) : current;
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  for (int area = scope.first; area <= scope.last; ++area) {
    scope.board.push_back(msgbase::FindQwkFolder(map, AreaNumbered(state, area).folder) != nullptr);
    if (area == current) {
      scope.counts.push_back(state.message_count);
    } else {
      SetFileSlot(msgbase::kListingFile);
      scope.counts.push_back(msgbase::CountListing(state.root, AreaNumbered(state, area).folder));
    }
  }
  return scope;
}

float CountOf(const Scope& scope, int area) { return scope.counts[area - scope.first]; }

std::string PathOf(const ReaderState& state, Place place) {
  return msgbase::MessagePath(state.root, AreaNumbered(state, place.area).folder, place.number);
}

// True when the message holds the text and is not killed. A missing file has shown the
// file-not-found prompt and holds nothing.
bool Holds(const ReaderState& state, Searches& searches, const Scope& scope, Place place) {
  const std::string path = PathOf(state, place);
  SetFileSlot(path);
  if (!scope.board[place.area - scope.first]) {
    msgbase::MessageSearch& search = searches.hub;
    search.Start();
    if (!platform::ReadBlocks(path, [&search](std::string_view block) { search.Feed(block); })) {
      return false;
    }
    return !search.Killed() && search.Found();
  }
  msgbase::MessageSearch& search = searches.board;
  std::optional<msgbase::MessageSearch>& utf8 = searches.board_utf8;
  search.Start();
  if (utf8) utf8->Start();
  if (!platform::ReadBlocks(path, [&](std::string_view block) {
        search.Feed(block);
        if (utf8) utf8->Feed(block);
      })) {
    return false;
  }
  return !search.Killed() && (search.Found() || (utf8 && utf8->Found()));
}

// The next hit after `from` (step +1) or before it (step -1); false when there is none.
bool NextHit(const ReaderState& state, Searches& search, const Scope& scope, Place& from,
             int step) {
  Place at = from;
  for (;;) {
    at.number += static_cast<float>(step);
    if (at.number < 1 || at.number > CountOf(scope, at.area)) {
      at.area += step;
      if (at.area < scope.first || at.area > scope.last) return false;
      at.number = step > 0 ? 0 : CountOf(scope, at.area) + 1;
      continue;
    }
    if (Holds(state, search, scope, at)) {
      from = at;
      return true;
    }
  }
}

Place BeforeFirst(const Scope& scope) { return {scope.first, 0}; }
Place AfterLast(const Scope& scope) { return {scope.last, CountOf(scope, scope.last) + 1}; }

// Up to a page of hits after `from`, or before it (then in their order too).
std::vector<Place> PageFrom(const ReaderState& state, Searches& search, const Scope& scope,
                            Place from, int step) {
  std::vector<Place> page;
  while (static_cast<int>(page.size()) < kPageRows && NextHit(state, search, scope, from, step)) {
    page.push_back(from);
  }
  if (step < 0) std::reverse(page.begin(), page.end());
  return page;
}

// A page that ended early is filled up with the hits on its other side.
void FillPage(const ReaderState& state, Searches& search, const Scope& scope,
              std::vector<Place>& page) {
  if (page.empty()) return;
  Place before = page.front();
  while (static_cast<int>(page.size()) < kPageRows && NextHit(state, search, scope, before, -1)) {
    page.insert(page.begin(), before);
  }
  Place after = page.back();
  while (static_cast<int>(page.size()) < kPageRows && NextHit(state, search, scope, after, +1)) {
    page.push_back(after);
  }
}

// A field for the list: no control character reaches the console driver, and the text is
// cut or padded to `width` columns (of UTF-8 text with `utf8`).
std::string Column(std::string_view text, int width, bool utf8 = false) {
  std::string shown = Fitted(text, width, utf8);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return shown;
}

std::string RightAligned(const std::string& text, int width) {
  return platform::Blanks(std::max(0, width - static_cast<int>(text.size()))) + text;
}

// One row of the list: area, number, From and Subject, in UTF-8 for a UTF-8 message, with
// the private mark in a board's area.
struct HitText {
  std::string row;
  platform::TextCode code = platform::TextCode::kCp437;
};
HitText HitRow(const ReaderState& state, PrivateMarksCache& marks, Place place) {
  const std::string path = PathOf(state, place);
  platform::TextChannel file;
  OpenNamed(file, path);
  std::string header[5];
  for (std::string& line : header) {
    if (file.IsOpen() && !file.AtEnd()) line = file.ReadLine();
  }
  file.Close();
  // A file cut short, or missing, has shown what it has and marks nothing.
  const bool utf8 =
      !header[4].empty() && TextOfMessage(state, AreaNumbered(state, place.area).folder, path).utf8;
  std::string row = RightAligned(msgbase::Digits(static_cast<float>(place.area)), kAreaWidth) +
                    "  " + RightAligned(msgbase::Digits(place.number), kNumberWidth) + "  ";
  row += Column(msgbase::FieldOrEmpty(header[2]), kFromWidth, utf8) + "  ";
  const int used = kAreaWidth + kNumberWidth + kFromWidth + 6;
  const std::string mark =
      PrivateColumn(marks.Of(AreaNumbered(state, place.area).folder),
                    msgbase::QwkSideKey(header[1], header[2], header[3], header[4]));
  if (mark.empty()) {
    row += Column(msgbase::FieldOrEmpty(header[4]), kRowWidth - used, utf8);
  } else {
    row += Column(msgbase::FieldOrEmpty(header[4]), kRowWidth - used - kPrivateColumns, utf8) +
           " " + mark;
  }
  return {row, utf8 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437};
}

std::string QuotedText(const LastFind& find) { return platform::Concat("\"", find.text, "\""); }

// One line on the menu's screen that nothing (more) was found, until a key.
void NothingFound(const std::string& what) {
  platform::ConsoleWrite(std::string(kWhite) + what + " Press any key to continue.." + kPlain);
  platform::WaitKey();
}

// The hit becomes the current message of its area, which becomes current, and is read.
void ReadHit(ReaderState& state, Place hit) {
  if (static_cast<int>(state.current_area + 0.5F) != hit.area) {
    state.current_area = static_cast<float>(hit.area);
    CountCurrentArea(state);
  }
  Mark(state) = hit.number;
  state.last_find.area = hit.area;
  state.last_find.number = hit.number;
  ReadHighlighted(state, state.last_find.text, state.last_find.utf8_text);
}

// Moves over the page held, searching on past its edges: Up and Down at the edge row take
// the next hit in and drop one at the other end; the other keys turn to a page of their own.
bool MoveOverHits(const ReaderState& state, Searches& search, const Scope& scope,
                  std::vector<Place>& page, int& cursor, ListKey key) {
  const int rows = static_cast<int>(page.size());
  if (key == ListKey::kDown) {
    Place next = page.back();
    if (cursor < rows - 1) {
      ++cursor;
    } else if (NextHit(state, search, scope, next, +1)) {
      page.erase(page.begin());
      page.push_back(next);
    }
  } else if (key == ListKey::kUp) {
    Place previous = page.front();
    if (cursor > 0) {
      --cursor;
    } else if (NextHit(state, search, scope, previous, -1)) {
      page.insert(page.begin(), previous);
      if (static_cast<int>(page.size()) > kPageRows) page.pop_back();
    }
  } else if (key == ListKey::kPageDown || key == ListKey::kPageUp || key == ListKey::kHome ||
             key == ListKey::kEnd) {
    std::vector<Place> turned;
    if (key == ListKey::kPageDown) turned = PageFrom(state, search, scope, page.back(), +1);
    if (key == ListKey::kPageUp) turned = PageFrom(state, search, scope, page.front(), -1);
    if (key == ListKey::kHome) turned = PageFrom(state, search, scope, BeforeFirst(scope), +1);
    if (key == ListKey::kEnd) turned = PageFrom(state, search, scope, AfterLast(scope), -1);
    // At either end PgUp and PgDn take the cursor to the first or last row.
    const bool at_end = turned.empty();
    FillPage(state, search, scope, turned);
    if (!at_end) page = std::move(turned);
    const int last = static_cast<int>(page.size()) - 1;
    cursor = key == ListKey::kHome || (key == ListKey::kPageUp && at_end) ? 0
             : key == ListKey::kEnd || (key == ListKey::kPageDown && at_end)
                 ? last
                 : std::min(cursor, last);
  } else {
    return false;
  }
  return true;
}

void ShowHits(ReaderState& state, Searches& search, const Scope& scope, std::vector<Place> page) {
  const LastFind& find = state.last_find;
  const std::string title =
      "Found " + QuotedText(find) +
      (find.every_area ? " in every area"
                       : " in area " + msgbase::Digits(static_cast<float>(scope.first)) + ": " +
                             AreaNumbered(state, scope.first).name);
  // The machine's cursor stands on the page held: items 1 to its size.
  const auto on_page = [&page](ListCursor& cursor, int at) {
    cursor = {.size = static_cast<int>(page.size()), .rows = kPageRows, .at = at + 1, .top = 1};
  };
  ListCursor cursor;
  on_page(cursor, 0);
  PrivateMarksCache marks(state);
  RunList(kFrame, cursor,
          {.top =
               [&title](const ListCursor&) {
                 PutAt(1, 1, Column(title, kRowWidth), 15, 0);
                 PutAt(2, 1, Column("Area  Msg #  From                      Subject", kRowWidth),
                       14, 1);
               },
           .item =
               [&state, &page, &marks](int row, int item, bool under_cursor) {
                 const HitText hit = HitRow(state, marks, page[static_cast<std::size_t>(item - 1)]);
                 PutAt(row, 1, hit.row, under_cursor ? 14 : 7, under_cursor ? 1 : 0, hit.code);
               },
           .bottom = nullptr,
           .move =
               [&](ListCursor& cursor, ListKey key) {
                 int at = cursor.at - 1;
                 if (!MoveOverHits(state, search, scope, page, at, key)) return false;
                 on_page(cursor, at);
                 return true;
               },
           .act =
               [&state, &page](ListCursor& cursor, const std::string&, ListKey list_key) {
                 if (list_key == ListKey::kEnter) {
                   ReadHit(state, page[static_cast<std::size_t>(cursor.at - 1)]);
                 }
                 return ListStep::kStay;
               }});
}

// The text of "F text" or "F* text" as typed; `every_area` is set by the "*".
std::string TextOf(const std::string& typed, bool& every_area) {
  std::string rest = platform::TrimLeft(platform::Mid(typed, 2));
  every_area = platform::Left(rest, 1) == "*";
  if (every_area) rest = platform::TrimLeft(platform::Mid(rest, 2));
  return rest;
}

}  // namespace

void Find(ReaderState& state) {
  bool every_area = false;
  std::string text = TextOf(state.typed_line, every_area);
  std::string utf8_text = TextOf(state.typed_utf8, every_area);
  LastFind& find = state.last_find;

  // F alone after a search: the hit after the one read last.
  if (text.empty() && !every_area && !find.text.empty()) {
    const Scope scope = ScopeOf(state, find.every_area);
    Searches search(find.text, find.utf8_text);
    Place next{std::clamp(find.area, scope.first, scope.last), find.number};
    if (find.area < scope.first || find.area > scope.last) next.number = 0;
    if (NextHit(state, search, scope, next, +1)) {
      ReadHit(state, next);
    } else {
      NothingFound("No further message holds " + QuotedText(find) + ".");
    }
    return;
  }
  if (text.empty()) {
    platform::ConsoleWrite(std::string(kWhite) + "Find what (* first for every area): " + kPlain);
    // "F*" alone asks for the text of a search of every area.
    const bool asked_every_area = every_area;
    text = TextOf(platform::Concat("F", platform::LineInput(platform::AfterEnter::kNewLine)),
                  every_area);
    utf8_text = TextOf(platform::Concat("F", platform::LastLineTyped()), every_area);
    every_area = every_area || asked_every_area;
    if (text.empty()) return;
  }

  find.text = text;
  find.utf8_text = utf8_text;
  find.every_area = every_area;
  const Scope scope = ScopeOf(state, every_area);
  find.area = scope.first;
  find.number = 0;
  Searches search(text, utf8_text);
  std::vector<Place> page = PageFrom(state, search, scope, BeforeFirst(scope), +1);
  if (page.empty()) {
    NothingFound("No message " + std::string(every_area ? "of any area" : "of this area") +
                 " holds " + QuotedText(find) + ".");
    return;
  }
  ShowHits(state, search, scope, std::move(page));
}

}  // namespace reader
