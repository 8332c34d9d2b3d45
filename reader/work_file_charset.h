// Text handed to the user's own programs (the editor, the command line) in the terminal's
// character set, and back into code page 437, or kept in UTF-8 for a board's message.
#ifndef READER_WORK_FILE_CHARSET_H_
#define READER_WORK_FILE_CHARSET_H_

#include <string>
#include <string_view>

namespace reader {

// The locale's character set when text must be converted for it; "" when it is code page
// 437 itself, or plain ASCII (a program in the C locale takes the bytes as they are, and
// converting would only lose the PC's characters).
std::string TerminalCharset();

// Bytes below 128 pass unchanged both ways (ASCII is the same in both, and line ends, tabs
// and colour sequences must survive as they are); only the PC's characters 128-255 are
// converted. A character the target lacks becomes its closest form (a dash becomes "-",
// "é" of a Latin character set stays "é"), or "?" when it has none; `replaced` counts them.
// Bytes that are no character of `charset` count as replaced and become "?".
std::string Cp437ToCharset(std::string_view cp437, const std::string& charset, int& replaced);
std::string CharsetToCp437(std::string_view text, const std::string& charset, int& replaced);

// Converts a file in place between code page 437 and the terminal's character set; nothing
// when the file is not there or TerminalCharset() is empty. Gives the number of characters
// replaced. Read and write failures are run-time errors.
int FileToTerminalCharset(std::string_view dos_path);
int FileFromTerminalCharset(std::string_view dos_path);

// True when the locale's character set is UTF-8.
bool TerminalIsUtf8();
// A UTF-8 file in place in its nearest code page 437 form; the number of characters
// replaced (nothing when the file is not there).
int FileUtf8ToCp437(std::string_view dos_path);
// After the editor on a UTF-8 terminal: true when the work file stays UTF-8, as it was
// (`was_utf8`) or because it holds a character code page 437 lacks; its bytes that are no
// UTF-8 then become "?". False, with the file untouched, when code page 437 holds it all.
bool KeepsUtf8(std::string_view dos_path, bool was_utf8);

}  // namespace reader

#endif  // READER_WORK_FILE_CHARSET_H_
