// The reader's command line: with no argument the reader runs; --help and --version are
// answered before any screen is drawn; --new-base makes a message base.
#include <cstdio>
#include <string>
#include <string_view>

#include "msgbase/new_base.h"
#include "platform/exit_status.h"
#include "platform/program_flags.h"
#include "reader/commands.h"
#include "reader/work_file_charset.h"

namespace reader {
namespace {

// Control enters at RunWithArguments, which sends a command line that mentions --new-base to
// NewBaseFromArguments and leaves every other one to platform::AnswerFlags. The set-up path fills
// one request through OptionValue, then hands it to MakeNewBase together with ToBaseText as the
// text converter. Problems found while parsing end in Refuse before MakeNewBase is called, and the
// result of each path is an int handed back to the caller.
constexpr char kUsage[] =
    "Usage: rovik\n"
    "  Reads and writes the mail of the message base that VEXOPATH names, on an 80x25\n"
    "  terminal; mail waiting in its INBOUND folder is filed first.\n"
    "       rovik --new-base DIR --user NAME [--area FOLDER=NAME]... [--editor COMMAND]\n"
    "             [--signature TEXT] [--printer DEVICE]\n"
    "  Makes a new message base in DIR (made when missing) for the user NAME: one area\n"
    "  per --area (default: GEN=General and LOCAL=Local), the editor (default: none, so\n"
    "  $VISUAL, $EDITOR, nano or vi), the signature line (default: none) and the printer\n"
    "  (default: PRN). A folder that holds a base already is left as it is.\n"
    "       rovik --help | --version\n"
    "See rovik(1) and rovik-base(5).\n";

// Returns the status as well as printing, so a caller can stop parsing with a single return
// statement.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "rovik: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return platform::kExitUnknownArgument;
}

// --name VALUE or --name=VALUE; false when `arg` is not this option.
bool OptionValue(std::string_view name, int argc, char** argv, int& i, std::string& value,
                 bool& missing) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    // A missing value still counts as a match, which ends the caller's chain of tests; `i` stays
    // on the option so that the error can name it.
    if (i + 1 >= argc) {
      missing = true;
      return true;
    }
    // Stepping `i` keeps the caller's loop from parsing the value as an option. The value is taken
    // whatever it looks like: "--user --editor" gives the user "--editor".
    value = argv[++i];
    return true;
  }
  // The size test keeps the index in range, and the '=' test keeps "--username=X" from matching
  // "--user". "--user=" matches with an empty value and is not missing.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

// The text in code page 437, or false when it holds a character the base cannot hold.
bool ToBaseText(const std::string& text, std::string& cp437) {
  const std::string charset = TerminalCharset();
  if (charset.empty()) {
    cp437 = text;
    return true;
  }
  int replaced = 0;
  cp437 = CharsetToCp437(text, charset, replaced);
  return replaced == 0;
}

int NewBaseFromArguments(int argc, char** argv) {
  msgbase::NewBaseRequest request;
  bool has_folder = false;
  bool has_user = false;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    bool missing = false;
    if (OptionValue("--new-base", argc, argv, i, value, missing)) {
      request.folder = value;
      has_folder = !missing;
    } else if (OptionValue("--user", argc, argv, i, value, missing)) {
      request.user = value;
      has_user = !missing;
    } else if (OptionValue("--area", argc, argv, i, value, missing)) {
      // The first '=' divides the two: "GEN=A=B" gives folder "GEN" and name "A=B".
      const std::size_t equals = value.find('=');
      if (!missing && equals == std::string::npos) {
        return Refuse("--area wants FOLDER=NAME, not \"" + value + "\"");
      }
      if (!missing) request.areas.push_back({value.substr(0, equals), value.substr(equals + 1)});
    } else if (OptionValue("--editor", argc, argv, i, value, missing)) {
      request.editor = value;
    } else if (OptionValue("--signature", argc, argv, i, value, missing)) {
      request.signature = value;
    } else if (OptionValue("--printer", argc, argv, i, value, missing)) {
      request.printer = value;
    } else {
      return Refuse("unknown argument " + std::string(argv[i]));
    }
    if (missing) return Refuse(std::string(argv[i]) + " wants a value");
  }
  if (!has_folder || request.folder.empty()) return Refuse("--new-base wants a folder");
  if (!has_user) return Refuse("--new-base wants --user NAME");
  return msgbase::MakeNewBase(request, ToBaseText);
}

}  // namespace

int RunWithArguments(int argc, char** argv) {
  // The whole line is searched first, so "--help --new-base DIR" goes to the set-up, which refuses
  // "--help" as unknown.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--new-base" || arg.starts_with("--new-base=")) {
      return NewBaseFromArguments(argc, argv);
    }
  }
  return platform::AnswerFlags(argc, argv, "rovik", kUsage);
}

}  // namespace reader
