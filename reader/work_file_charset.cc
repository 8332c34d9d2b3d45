// The work file and other texts between code page 437 and the terminal's character set,
// through iconv.
#include "reader/work_file_charset.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/utf8_text.h"

namespace reader {
namespace {

// Every conversion passes through this form, one character in four bytes. WideOf and the loop in
// Decode depend on its byte order. Naming the order also keeps iconv from putting a byte order
// mark in front, as it may for plain "UTF-32".
constexpr char kWide[] = "UTF-32LE";

// One iconv descriptor for the life of a conversion.
class Iconv {
 public:
  // The target comes first, as in iconv_open.
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  // A failed open leaves -1 in cd_, which must not reach iconv_close.
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Lowest byte first, to match kWide: U+2554 gives 54 25 00 00.
std::string WideOf(char32_t c) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xff);
  return bytes;
}

// One character through a descriptor; false when it does not convert whole.
bool ConvertOne(const Iconv& cd, char32_t c, std::string& out) {
  if (!cd.ok()) return false;
  // Back to the initial state: the descriptor is reused, and a character that failed before may
  // have left it half way.
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  std::string in = WideOf(c);
  char buffer[32];
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  char* out_ptr = buffer;
  std::size_t out_left = sizeof buffer;
  // The second call flushes: a character set with shift states writes its closing sequence there,
  // so the bytes stand on their own wherever they are appended.
  if (iconv(cd.get(), &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      iconv(cd.get(), nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.assign(buffer, out_ptr);
  // Empty output counts as a failure, so that a character is replaced visibly and not silently
  // dropped.
  return in_left == 0 && !out.empty();
}

bool IsDash(char32_t c) { return (c >= 0x2010 && c <= 0x2015) || c == 0x2212; }

// Encodes characters into one character set: exactly where it can, else the closest form.
class Encoder {
 public:
  // Where iconv does not know the //TRANSLIT suffix, closest_ fails to open, ConvertOne gives
  // false, and Put falls through to "?".
  explicit Encoder(const std::string& charset)
      : exact_(charset, kWide), closest_(charset + "//TRANSLIT", kWide) {}

  // `exact_only_high`: code page 437 takes only its characters 128-255 from iconv; the
  // pictures it shows for control bytes are no characters to write into a file.
  void Put(char32_t c, std::string& out, int& replaced, bool exact_only_high) {
    std::string bytes;
    if (ConvertOne(exact_, c, bytes) &&
        (!exact_only_high || (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 128))) {
      out += bytes;
      return;
    }
    // Counted before the fallback is chosen, so a close form counts as much as a "?".
    ++replaced;
    // Dashes are settled before iconv is asked, so the result does not hang on its transliteration
    // table: U+2014 becomes "-" with one replacement counted.
    if (IsDash(c)) {
      out += '-';
    } else if (ConvertOne(closest_, c, bytes)) {
      out += bytes;
    } else {
      out += '?';
    }
  }

 private:
  Iconv exact_;
  Iconv closest_;
};

// The characters of a text in a character set; a byte that starts no character is
// U+FFFD, which no target has.
std::vector<char32_t> Decode(std::string_view text, const std::string& charset) {
  std::vector<char32_t> chars;
  const Iconv cd(kWide, charset);
  if (!cd.ok()) {
    // With no converter for the character set, ASCII is still kept and each other byte becomes one
    // U+FFFD.
    for (char c : text) chars.push_back(static_cast<unsigned char>(c) < 128 ? c : 0xFFFD);
    return chars;
  }
  std::string in(text);
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  // A full buffer (E2BIG) just means another round. What was converted before an error is
  // collected first, so order holds: "x", byte FF, "y" in UTF-8 gives x, U+FFFD, y.
  while (in_left > 0) {
    char buffer[4096];
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(cd.get(), &in_ptr, &in_left, &out_ptr, &out_left);
    for (char* at = buffer; at + 4 <= out_ptr; at += 4) {
      char32_t c = 0;
      for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(at[i]);
      chars.push_back(c);
    }
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      chars.push_back(0xFFFD);  // EILSEQ or EINVAL: pass over one byte
      ++in_ptr;
      --in_left;
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return chars;
}

void WriteWhole(std::string_view dos_path, const std::string& bytes) {
  platform::TextChannel file;
  file.OpenReplacing(dos_path);
  file.Write(bytes);
  file.Close();
}

template <typename Convert>
int ConvertFile(std::string_view dos_path, Convert convert) {
  const std::string charset = TerminalCharset();
  if (charset.empty() || !platform::FileExists(dos_path)) return 0;
  int replaced = 0;
  // The whole result is in memory before WriteWhole opens the file, since source and target are
  // the same path.
  const std::string converted = convert(platform::ReadWholeFile(dos_path), charset, replaced);
  WriteWhole(dos_path, converted);
  return replaced;
}

}  // namespace

std::string TerminalCharset() {
  // A program starts in the "C" locale; without this call nl_langinfo would not report the user's
  // character set. It changes LC_CTYPE for the whole process.
  std::setlocale(LC_CTYPE, "");
  const std::string charset = nl_langinfo(CODESET);
  for (const char* same : {"IBM437", "CP437", "437", "ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
    if (strcasecmp(charset.c_str(), same) == 0) return "";
  }
  return charset;
}

std::string Cp437ToCharset(std::string_view cp437, const std::string& charset, int& replaced) {
  std::string out;
  Encoder encoder(charset);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 128) {
      out += c;
    } else {
      encoder.Put(platform::UnicodeOfCp437(byte), out, replaced, false);
    }
  }
  return out;
}

std::string CharsetToCp437(std::string_view text, const std::string& charset, int& replaced) {
  std::string out;
  Encoder encoder("IBM437");
  for (char32_t c : Decode(text, charset)) {
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      encoder.Put(c, out, replaced, true);
    }
  }
  return out;
}

int FileToTerminalCharset(std::string_view dos_path) {
  return ConvertFile(dos_path, Cp437ToCharset);
}

int FileFromTerminalCharset(std::string_view dos_path) {
  return ConvertFile(dos_path, CharsetToCp437);
}

bool TerminalIsUtf8() {
  const std::string charset = TerminalCharset();
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

int FileUtf8ToCp437(std::string_view dos_path) {
  if (!platform::FileExists(dos_path)) return 0;
  const platform::Cp437Text cp437 = platform::Utf8ToCp437(platform::ReadWholeFile(dos_path));
  WriteWhole(dos_path, cp437.text);
  return static_cast<int>(cp437.replaced);
}

bool KeepsUtf8(std::string_view dos_path, bool was_utf8) {
  if (!platform::FileExists(dos_path)) return was_utf8;
  const std::string text = platform::ReadWholeFile(dos_path);
  // Only a file that was not UTF-8 before can go back to code page 437; one that was stays UTF-8
  // even when every character would fit.
  if (!was_utf8 && platform::Utf8ToCp437(text).replaced == 0) return false;
  if (platform::IsValidUtf8(text)) return true;
  std::string whole;
  platform::Utf8Char c;
  // The step is the length DecodeUtf8 leaves in `c`, also when it fails; it must be at least 1 or
  // the loop would stand still.
  for (std::size_t at = 0; at < text.size(); at += c.length) {
    whole += platform::DecodeUtf8(text, at, c) ? text.substr(at, c.length) : "?";
  }
  WriteWhole(dos_path, whole);
  return true;
}

}  // namespace reader
