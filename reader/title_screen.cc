// The title screen: the picture wiped in, the box and its text, the prompt, one key.
#include "reader/title_screen.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// The finished picture as the screen shows it, rows 3 to 12, columns 3 to 75. Rows 3 and 12
// are the top and bottom edges of the frame, the shading runs down both sides, the field in
// the middle (columns 12 to 66 of rows 4 to 11) holds the logo, and the bottom edge carries
// the line of text between its blocks.
constexpr int kPictureTop = 3;
constexpr int kPictureBottom = 12;
constexpr int kPictureLeft = 3;
constexpr int kPictureRight = 75;
constexpr int kPictureWidth = kPictureRight - kPictureLeft + 1;
constexpr std::string_view kPicture[] = {
    "▓ █ █ █ █ █ █ █ █ █ █ █ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ ▄ █ █ █ █ █ █ █ █ █ █ █ ▓",
    "▓ █ ▓ ▒ ░                                                       ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ▄▄▄▄▄▄▄▄     ▄▄▄▄▄▄    ▄▄      ▄▄  ▄▄▄▄▄▄  ▄▄    ▄▄  ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ██▀▀▀▀▀██▒ ▄██▀▀▀▀██▄  ██▒     ██▒ ▀▀██▀▀▒ ██▒ ▄█▀▒  ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ██▄▄▄▄▄██▒ ██▒     ██▒ ▀██▒   ██▀▒   ██▒   ██▄█▀▒    ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ██▀▀▀██▀▒  ██▒     ██▒  ▀██▒ ██▀▒    ██▒   ██▀█▄     ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ██▒   ▀█▄  ▀██▄▄▄▄██▀▒   ▀████▀▒   ▄▄██▄▄  ██▒ ▀█▄   ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░  ▀▀▒    ▀▀▒   ▀▀▀▀▀▀▒       ▀▀▒     ▀▀▀▀▀▀▒ ▀▀▒   ▀▀▒ ░ ▒ ▓ █ ▓",
    "▓ █ ▓ ▒ ░                                                       ░ ▒ ▓ █ ▓",
    "▓ █ █ █ █ █ █ █ █ █ █ █ Read, reply and file mail █ █ █ █ █ █ █ █ █ █ █ ▓",
};

// The code page 437 bytes of the glyphs the picture is drawn in; ASCII stands for itself.
constexpr struct {
  std::string_view glyph;
  char byte;
} kGlyphs[] = {{"▓", '\xB2'}, {"█", '\xDB'}, {"▄", '\xDC'},
               {"▀", '\xDF'}, {"▒", '\xB1'}, {"░", '\xB0'}};

// The byte of the glyph that starts `text` at `at`, and where the next glyph starts; 0 for a
// glyph the picture may not use.
constexpr char GlyphAt(std::string_view text, std::size_t& at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return text[at++];
  for (const auto& known : kGlyphs) {
    if (text.substr(at, known.glyph.size()) == known.glyph) {
      at += known.glyph.size();
      return known.byte;
    }
  }
  return 0;
}

constexpr bool EveryRowIsPictureWide() {
  for (std::string_view row : kPicture) {
    int glyphs = 0;
    for (std::size_t at = 0; at < row.size(); ++glyphs) {
      if (GlyphAt(row, at) == 0) return false;
    }
    if (glyphs != kPictureWidth) return false;
  }
  return true;
}
static_assert(std::size(kPicture) == kPictureBottom - kPictureTop + 1);
static_assert(EveryRowIsPictureWide());

// The colours of the picture's regions.
constexpr std::string_view kFrameColour = "\x1b[0;1;35m";      // bright magenta on black
constexpr std::string_view kFieldColour = "\x1b[1;37;44m";     // bright white on blue
constexpr std::string_view kEdgeTextColour = "\x1b[1;32;44m";  // bright green on blue
constexpr std::string_view kBoxColour = "\x1b[1;37;40m";       // bright white on black

std::string_view PictureColour(int row, int col) {
  if (row >= 4 && row <= 11 && col >= 12 && col <= 66) return kFieldColour;
  if (row == kPictureBottom && col >= 26 && col <= 52) return kEdgeTextColour;
  return kFrameColour;
}

// The picture's cells as code page 437 bytes: cells[row - kPictureTop][col - kPictureLeft].
std::vector<std::string> PictureCells() {
  std::vector<std::string> cells;
  for (std::string_view row : kPicture) {
    std::string bytes;
    for (std::size_t at = 0; at < row.size();) bytes += GlyphAt(row, at);
    cells.push_back(bytes);
  }
  return cells;
}

// The box around the text, and its characters.
constexpr int kBoxTop = 15;
constexpr int kBoxBottom = 21;
constexpr int kBoxLeft = 15;
constexpr int kBoxRight = 61;
constexpr char kTopLeft = '\xC9';      // 201
constexpr char kTopRight = '\xBB';     // 187
constexpr char kBottomRight = '\xBC';  // 188
constexpr char kBottomLeft = '\xC8';   // 200
constexpr char kAcross = '\xCD';       // 205
constexpr char kDown = '\xBA';         // 186

// The lines inside the box, each centred between its sides, in the order they are written:
// from the bottom up over texts 96 to 98, the heading last.
struct BoxLine {
  int in_text;
  int row;
  std::string_view colour;
  std::string_view words;
};
constexpr BoxLine kBoxLines[] = {
    {96, 20, kYellow, "Type ? at the command line for help"},
    {97, 19, kGreen, "at your own desk, with no call to pay for."},
    {97, 18, kGreen, "Read and answer the mail of all your areas"},
    {98, 16, kYellow, "Welcome to Rovik, your offline mail reader"},
};

// Collects the texts. It keeps the colour the console driver was left in, so a colour
// sequence is written only where the colour changes, also from one text to the next.
class TextBuilder {
 public:
  void Place(int row, int col) {
    text_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  void Colour(std::string_view sequence) {
    if (sequence == colour_) return;
    text_ += sequence;
    colour_ = sequence;
  }
  void Put(std::string_view bytes) { text_ += bytes; }
  void Put(char byte) { text_ += byte; }
  void PutAfterTwoBack(char byte) {
    text_ += "\x1b[2D";
    text_ += byte;
  }
  // Ends a text in the middle of a run that the next text continues where this one stopped.
  void EndTextInRun() {
    text_ += "\x1b[s";
    EndText();
    text_ += "\x1b[u";
  }
  void EndText() {
    texts_.push_back(std::move(text_));
    text_.clear();
  }
  std::vector<std::string> Texts() { return std::move(texts_); }

 private:
  std::string text_;
  std::string_view colour_;
  std::vector<std::string> texts_;
};

// The wipe: the odd rows fill from the left edge, the even rows from the right edge, both
// fronts at an even pace. They pass each other between columns 40 and 41 with text 45 and
// reach the far edge with text 90.
constexpr int kWipeTexts = 90;
constexpr int kMeetingText = 45;
constexpr int kLeftFrontMeets = 40;   // the last column of the odd rows after the meeting text
constexpr int kRightFrontMeets = 41;  // the first column of the even rows after it

// How many columns a front has covered after `texts` texts, having covered `at_meeting` of
// them with the meeting text. Rounded to the nearest column.
int Covered(int texts, int at_meeting) {
  if (texts <= kMeetingText) return (at_meeting * texts + kMeetingText / 2) / kMeetingText;
  const int after = kWipeTexts - kMeetingText;
  return at_meeting + ((kPictureWidth - at_meeting) * (texts - kMeetingText) + after / 2) / after;
}

// One row's strip of the picture, columns first to last, as one run.
void PutStrip(TextBuilder& out, const std::vector<std::string>& cells, int row, int first,
              int last) {
  if (first > last) return;
  out.Place(row, first);
  for (int col = first; col <= last; ++col) {
    out.Colour(PictureColour(row, col));
    out.Put(cells[row - kPictureTop][col - kPictureLeft]);
  }
}

void PutWipeStrips(TextBuilder& out, const std::vector<std::string>& cells, int text) {
  constexpr int kLeftAtMeeting = kLeftFrontMeets - kPictureLeft + 1;
  constexpr int kRightAtMeeting = kPictureRight - kRightFrontMeets + 1;
  const int left_from = kPictureLeft + Covered(text - 1, kLeftAtMeeting);
  const int left_to = kPictureLeft + Covered(text, kLeftAtMeeting) - 1;
  const int right_from = kPictureRight - Covered(text, kRightAtMeeting) + 1;
  const int right_to = kPictureRight - Covered(text - 1, kRightAtMeeting);
  for (int row = kPictureTop; row <= kPictureBottom; row += 2) {
    PutStrip(out, cells, row, left_from, left_to);
  }
  for (int row = kPictureTop + 1; row <= kPictureBottom; row += 2) {
    PutStrip(out, cells, row, right_from, right_to);
  }
}

// Texts 90 (after its strips) to 95: the box clockwise from its top-left corner. The top
// and bottom edges are each one run split over two texts.
void PutBox(TextBuilder& out) {
  constexpr int kMiddle = (kBoxLeft + kBoxRight) / 2;
  out.Colour(kBoxColour);
  out.Place(kBoxTop, kBoxLeft);
  out.Put(kTopLeft);
  for (int col = kBoxLeft + 1; col < kMiddle; ++col) out.Put(kAcross);
  out.EndTextInRun();  // text 90
  for (int col = kMiddle; col < kBoxRight; ++col) out.Put(kAcross);
  out.Put(kTopRight);
  out.EndText();  // text 91
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    out.Place(row, kBoxRight);
    out.Put(kDown);
  }
  out.Place(kBoxBottom, kBoxRight);
  out.Put(kBottomRight);
  out.EndTextInRun();  // text 92
  // Right to left: two columns back before each character lands it one left of the last.
  for (int col = kBoxRight - 1; col >= kMiddle; --col) out.PutAfterTwoBack(kAcross);
  out.EndTextInRun();  // text 93
  for (int col = kMiddle - 1; col > kBoxLeft; --col) out.PutAfterTwoBack(kAcross);
  out.PutAfterTwoBack(kBottomLeft);
  out.EndText();  // text 94
  for (int row = kBoxBottom - 1; row > kBoxTop; --row) {
    out.Place(row, kBoxLeft);
    out.Put(kDown);
  }
  out.EndText();  // text 95
}

void PutBoxLine(TextBuilder& out, const BoxLine& line) {
  constexpr int kInside = kBoxRight - kBoxLeft - 1;
  out.Colour(line.colour);
  out.Place(line.row, kBoxLeft + 1 + (kInside - static_cast<int>(line.words.size())) / 2);
  out.Put(line.words);
}

}  // namespace

std::vector<std::string> TitleTexts() {
  const std::vector<std::string> cells = PictureCells();
  TextBuilder out;
  out.Put("\x1b[40m\x1b[2J");
  out.Colour(kFrameColour);
  for (int text = 1; text < kWipeTexts; ++text) {
    PutWipeStrips(out, cells, text);
    out.EndText();
  }
  PutWipeStrips(out, cells, kWipeTexts);
  PutBox(out);
  int text = kBoxLines[0].in_text;
  for (const BoxLine& line : kBoxLines) {
    if (line.in_text != text) {
      out.EndText();
      text = line.in_text;
    }
    PutBoxLine(out, line);
  }
  out.Put("\x1b[0m");  // light grey on black for the blanks ahead of the prompt
  out.EndText();
  return out.Texts();
}

std::string TitlePrompt() {
  return std::string(21, ' ') + kYellowOnBlue + "Please press any key to continue";
}

void TitleScreen() {
  for (const std::string& text : TitleTexts()) platform::ConsoleWriteLine(text);
  for (int i = 0; i < kTitleEmptyLines; ++i) platform::ConsoleWriteLine("");
  platform::ConsoleWrite(TitlePrompt());
  platform::WaitKey();
  platform::ClearScreen();
}

}  // namespace reader
