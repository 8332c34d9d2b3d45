// Fuzz target: the distributor's reading of one bag text of any bytes, on a base of two
// areas. Kept thin: it writes the bag text and calls the distributor's entry point.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "distributor/state.h"
#include "fuzz/scratch_folder.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::abort();
  }
  std::fclose(file);
}

const std::string& Root() {
  static const std::string root = [] {
    const std::string path = fuzz::ScratchFolder();
    WriteFile(path + "/VEXODIR.BBS", "GENERAL   General chat\r\nTECH   Technical talk\r\n");
    for (const char* sub : {"/MESSAGE/GENERAL", "/MESSAGE/TECH", "/INBOUND", "/BADMAIL"}) {
      fs::create_directories(path + sub);
    }
    // The distributor's handler ends the run at a run-time error; so does this one.
    static platform::ScopedErrorHandler handler([](int) { throw platform::ProgramEnd{1}; });
    return path;
  }();
  return root;
}

// The areas of VEXODIR.BBS, as the distributor holds them after loading it.
void SetAreas(distributor::DistributorState& state) {
  state.areas = {{"GENERAL", "General chat"}, {"TECH", "Technical talk"}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = Root();
  auto state = std::make_unique<distributor::DistributorState>(root);
  SetAreas(*state);
  // The message count is listed into a scratch file of the current folder; the fuzzer's
  // own paths may be relative to the folder it was started in.
  const int started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (started_in < 0 || chdir(root.c_str()) != 0) std::abort();
  try {
    distributor::ProcessBagText(*state, root + "\\INBOUND\\BAG.TXT",
                                std::string(reinterpret_cast<const char*>(data), size));
    state->message.Close();
    state->unfiled.Close();
  } catch (const platform::ProgramEnd&) {
  }
  state.reset();
  if (fchdir(started_in) != 0) std::abort();
  close(started_in);
  fs::remove(root + "/TAMSEL.JNL");  // the journal of what the input filed
  for (const char* sub : {"/MESSAGE/GENERAL", "/MESSAGE/TECH", "/BADMAIL"}) {
    for (const auto& entry : fs::directory_iterator(root + sub)) fs::remove_all(entry.path());
  }
  platform::ForgetFolderNames();  // removed behind the platform's back
  return 0;
}
