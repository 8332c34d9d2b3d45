// The set-up of a new message base: the area directory, the area folders, the profile, the
// marks, the help file, the folders of the mail bags and of bad mail, and the distributor and
// the packer as links to the installed programs. The set-up works in the host's paths, as
// the folder was given to it.
#include "msgbase/new_base.h"

#include <cstdio>
#include <string>
#include <vector>

#include "msgbase/area_directory.h"
#include "msgbase/base_names.h"
#include "platform/child_process.h"
#include "platform/exit_status.h"
#include "platform/file_ops.h"
#include "platform/host_folders.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

// The host path of a name in a folder.
std::string Under(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

void Say(FILE* to, const std::string& text) { std::fprintf(to, "rovik: %s\n", text.c_str()); }

// A folder name is one word that is a name in a path: no blank, no separator, no wildcard.
bool IsFolderName(const std::string& folder) {
  if (folder.empty() || folder == "." || folder == "..") return false;
  for (char c : folder) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 127 ||
        std::string_view("\\/:*?\"<>|").find(c) != std::string::npos) {
      return false;
    }
  }
  return true;
}

// Checks the request (names trimmed, the default areas when none are given); the reason
// when it is refused.
std::string Checked(NewBaseRequest& request) {
  if (request.areas.empty()) request.areas = kDefaultAreas;
  if (request.areas.size() > static_cast<std::size_t>(kDistributorAreas.max_areas)) {
    return "a base holds at most " + std::to_string(kDistributorAreas.max_areas) + " areas";
  }
  if (request.user.empty()) return "the user name is empty";
  for (std::size_t i = 0; i < request.areas.size(); ++i) {
    NewArea& area = request.areas[i];
    area.name = platform::Trim(area.name);
    if (!IsFolderName(area.folder)) return "\"" + area.folder + "\" is no folder name";
    if (area.name.empty()) return "the area in " + area.folder + " has no name";
    for (std::size_t j = 0; j < i; ++j) {
      if (platform::Upper(request.areas[j].folder) == platform::Upper(area.folder)) {
        return "two areas share the folder " + area.folder;
      }
    }
  }
  return "";
}

// The request's texts in code page 437, as the files of the base hold them; the reason
// when one holds a character that code page 437 lacks.
std::string InBaseText(NewBaseRequest& base, const ToBaseText& to_base_text) {
  std::vector<std::string*> texts = {&base.user, &base.editor, &base.signature, &base.printer};
  for (NewArea& area : base.areas) texts.push_back(&area.name);
  for (std::string* text : texts) {
    const std::string given = *text;
    if (!to_base_text(given, *text))
      return "\"" + given + "\" holds characters that code page 437 lacks";
  }
  return "";
}

// What the set-up has made so far, removed again when it cannot finish.
struct Made {
  std::vector<std::string> paths;
  std::string step;  // what is being made, for the report of a failure
};

void MakeFolder(Made& made, const std::string& path) {
  made.step = path;
  platform::MakeDirectory(path);
  made.paths.push_back(path);
}

void WriteNewFile(Made& made, const std::string& path, const std::vector<std::string>& lines) {
  made.step = path;
  platform::TextChannel file;
  file.OpenNew(path);
  for (const std::string& line : lines) file.WriteLine(line);
  file.Close();
  made.paths.push_back(path);
}

void Link(Made& made, const std::string& target, const std::string& path) {
  made.step = path;
  platform::MakeLink(target, path);
  made.paths.push_back(path);
}

std::vector<std::string> ReadLines(Made& made, const std::string& path) {
  made.step = path;
  std::vector<std::string> lines;
  platform::TextChannel file;
  file.OpenInput(path);
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  file.Close();
  return lines;
}

void MakeAll(Made& made, const NewBaseRequest& request, const std::string& root,
             const std::string& programs) {
  // Read first: a help file that cannot be read stops the set-up before anything is made.
  const std::vector<std::string> help = ReadLines(made, Under(platform::DataFolder(), kHelpFile));
  if (!platform::FolderExists(root)) MakeFolder(made, root);
  std::vector<std::string> directory;
  std::vector<std::string> marks;
  const std::string messages = Under(root, kMessageFolder);
  MakeFolder(made, messages);
  for (const NewArea& area : request.areas) {
    MakeFolder(made, Under(messages, area.folder));
    directory.push_back(area.folder + " " + area.name);
    marks.emplace_back(" 0 ");
  }
  for (const char* folder : {kInboundFolder, kOutboundFolder, kBadMailFolder}) {
    MakeFolder(made, Under(root, folder));
  }
  WriteNewFile(made, Under(root, kProfileFile),
               {request.user, "", request.editor, request.signature, request.printer});
  WriteNewFile(made, Under(root, kMarksFile), marks);
  WriteNewFile(made, Under(root, kHelpFile), help);
  Link(made, programs + "/tamsel", Under(root, kDistributorLink));
  if (platform::IsExecutableFile(programs + "/molska")) {
    Link(made, programs + "/molska", Under(root, kPackerLink));
  }
  // Last: until the area directory is there, the folder is no base the reader could use.
  WriteNewFile(made, Under(root, kAreaDirectoryFile), directory);
}

// The folder without the "/" at its end, which would double in every path of the base.
std::string RootOf(const std::string& folder) {
  std::string root = platform::AbsolutePath(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

int MakeNewBase(NewBaseRequest request, const ToBaseText& to_base_text) {
  NewBaseRequest base;
  std::string refused = Checked(request);
  if (refused.empty()) {
    base = request;
    refused = InBaseText(base, to_base_text);
  }
  if (!refused.empty()) {
    Say(stderr, refused + "; no base made");
    return platform::kExitFailed;
  }
  const std::string root = RootOf(request.folder);
  for (const char* name : kBaseRootNames) {
    const std::string path = Under(root, name);
    if (platform::FileExists(path) || platform::FolderExists(path)) {
      Say(stderr, root + " already holds a message base (" + name + " is there); nothing changed");
      return platform::kExitFailed;
    }
  }
  const std::string programs = platform::RunningProgramFolder();
  if (!platform::IsExecutableFile(programs + "/tamsel")) {
    Say(stderr,
        "the distributor is not installed beside rovik (" + programs + "/tamsel); no base made");
    return platform::kExitFailed;
  }

  Made made;
  platform::ScopedErrorHandler handler([&](int code) {
    Say(stderr, "run-time error " + std::to_string(code) + " on " + made.step + "; no base made");
    throw platform::ProgramEnd{platform::kExitFailed};
  });
  try {
    MakeAll(made, base, root, programs);
  } catch (const platform::ProgramEnd& end) {
    for (auto it = made.paths.rbegin(); it != made.paths.rend(); ++it) {
      platform::RemoveMade(*it);
    }
    return end.status;
  }
  std::printf("New message base in %s for %s, with %zu area%s:\n", root.c_str(),
              request.user.c_str(), request.areas.size(), request.areas.size() == 1 ? "" : "s");
  for (const NewArea& area : request.areas) {
    std::printf("  %-8s %s\n", area.folder.c_str(), area.name.c_str());
  }
  if (!platform::IsExecutableFile(programs + "/molska")) {
    std::printf("No mail packer (molska) is installed beside rovik: %s is not linked.\n",
                kPackerLink);
  }
  // Quoted for the shell when the path holds anything but plain name characters.
  const bool plain = root.find_first_not_of(
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                         "0123456789/._-+") == std::string::npos;
  std::printf("Start the reader with: VEXOPATH=%s rovik\n",
              (plain ? root : "'" + root + "'").c_str());
  return platform::kExitDone;
}

}  // namespace msgbase
