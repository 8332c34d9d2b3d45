// The personal index of the reader takes the mail to the user that the run filed, noted as
// each message is written and added after the commit, so that the reader's list of it need
// not read the folders again.
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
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

// DistributorState::personal_index: an index to keep, or none yet.
constexpr int kKept = 1;
constexpr int kNone = 2;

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

void ScopeForPersonalIndex(DistributorState& state, const std::string& folder,
                           FolderFiling& filing) {
  Tolerating([&state, &folder, &filing] {
    if (state.personal_index < 0) {
      state.personal_index = 0;
      const bool indexed = platform::FileExists(msgbase::PersonalIndexPath(state.root));
      const std::vector<std::string> profile =
          platform::ReadLinesOf(msgbase::RootPath(state.root, msgbase::kProfileFile));
      state.user_name = profile.empty() ? "" : profile[0];
      state.personal_index = indexed ? kKept : kNone;
    }
    if (state.personal_index == 0) return;  // the profile could not be read
    filing.scope = msgbase::PersonalScopes(state.root, state.user_name, {folder})[0];
  });
}

bool ToUser(FolderFiling& filing, std::initializer_list<std::string_view> header) {
  if (!filing.scope) return false;
  for (const std::string_view line : header) {
    if (line.find_first_of("\r\n\x1a") != std::string_view::npos) {
      filing.scope.reset();
      filing.to_user = {};
      return false;
    }
  }
  return filing.scope->is_personal(msgbase::ToNameOf(*std::prev(header.end())));
}

namespace {

// A base the run found empty gets its first index from what the run filed, every area in
// it; any other base without one waits for the reader's first I to read it whole.
void MakeFirstIndex(const DistributorState& state, std::vector<msgbase::FiledToUser> filed) {
  std::set<std::string> listed;
  for (const msgbase::FiledToUser& area : filed) listed.insert(platform::Upper(area.folder));
  std::vector<std::string> others;
  for (const msgbase::Area& area : state.areas) {
    if (listed.insert(platform::Upper(area.folder)).second) others.push_back(area.folder);
  }
  for (const msgbase::PersonalScope& scope :
       msgbase::PersonalScopes(state.root, state.user_name, others)) {
    // Mail from before: 1.MSG tells at once, the folder's files the rare rest.
    if (platform::FileExists(msgbase::MessagePath(state.root, scope.folder, 1)) ||
        !platform::FilesIn(msgbase::AreaFolderPath(state.root, scope.folder)).empty()) {
      return;
    }
    filed.push_back({scope.folder, scope.names, 0, 0, {}});
  }
  msgbase::MakePersonalIndex(state.root, msgbase::kPersonalScratch, filed);
}

}  // namespace

void KeepPersonalIndex(DistributorState& state) {
  if (state.personal_index != kKept && state.personal_index != kNone) return;
  Tolerating([&state] {
    std::vector<std::string> folders;
    for (const auto& [upper, filing] : state.folders) {
      if (filing.scope && filing.noted) folders.push_back(filing.scope->folder);
    }
    // The names as they stand after the run, which the reader will look with.
    const std::vector<msgbase::PersonalScope> scopes =
        msgbase::PersonalScopes(state.root, state.user_name, folders);
    std::vector<msgbase::FiledToUser> filed;
    for (const msgbase::PersonalScope& scope : scopes) {
      FolderFiling& filing = state.folders.at(platform::Upper(scope.folder));
      if (scope.names != filing.scope->names) continue;
      filed.push_back({scope.folder, scope.names, static_cast<std::uint32_t>(filing.before),
                       static_cast<std::uint32_t>(filing.count), std::move(filing.to_user)});
    }
    if (state.personal_index == kKept) {
      msgbase::AddFiledToPersonalIndex(state.root, msgbase::kPersonalScratch, filed);
    } else if (filed.size() == folders.size()) {
      MakeFirstIndex(state, std::move(filed));
    }
  });
}

}  // namespace distributor
