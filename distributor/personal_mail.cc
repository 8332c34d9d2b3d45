// After the commit: the personal index of the reader takes the mail to the user that the run
// filed, so that the reader's list of it need not read the folders again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "distributor/state.h"
#include "msgbase/base_names.h"
#include "msgbase/personal_index.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace distributor {
namespace {

// A folder that got more new messages than this is left for the reader to read: reading a
// header back costs a run about a sixth of filing it, which a daily run's few messages an
// area can afford and a run of a hundred thousand cannot; the reader reads them as fast.
constexpr std::uint32_t kMostNewPerFolder = 1'000;

struct IndexNotKept {};

// The index is a cache: a failure in its upkeep leaves the old one, which the reader finds
// stale, and fails nothing of the run.
void Tolerating(const std::function<void()>& upkeep) {
  const platform::ScopedErrorHandler handler([](int) { throw IndexNotKept{}; });
  try {
    upkeep();
  } catch (const IndexNotKept&) {
  }
}

}  // namespace

void RemovePersonalScratch(const DistributorState& state) {
  Tolerating([&state] {
    const std::string scratch = msgbase::RootPath(state.root, msgbase::kPersonalScratch);
    if (platform::FileExists(scratch)) platform::DeleteFile(scratch);
  });
}

void KeepPersonalIndex(DistributorState& state) {
  if (state.folders.empty()) return;
  Tolerating([&state] {
    if (!platform::FileExists(msgbase::PersonalIndexPath(state.root))) return;
    const std::vector<std::string> profile =
        platform::ReadLinesOf(msgbase::RootPath(state.root, msgbase::kProfileFile));
    std::vector<std::string> folders;
    for (const msgbase::Area& area : state.areas) {
      if (state.folders.count(platform::Upper(area.folder)) != 0) folders.push_back(area.folder);
    }
    msgbase::AddGrownToPersonalIndex(
        state.root, msgbase::kPersonalScratch,
        msgbase::PersonalScopes(state.root, profile.empty() ? "" : profile[0], folders),
        [&state](const std::string& folder) {
          return static_cast<std::uint32_t>(state.folders.at(platform::Upper(folder)).count);
        },
        kMostNewPerFolder);
  });
}

}  // namespace distributor
