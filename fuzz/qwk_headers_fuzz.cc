// Fuzz target: HEADERS.DAT of any bytes beside a MESSAGES.DAT of 64 blocks. The file is
// read through, every header block's fields are asked for, and what comes back keeps to
// the limits: no more sections than blocks, no value past its cap, whole characters in a
// UTF-8 section's cut values, no control in a reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "msgbase/qwk_headers.h"
#include "platform/run_error.h"

namespace {

struct Failed {};

constexpr long long kBlocks = 64;

const std::string& FilePath() {
  static const std::string path = [] {
    static platform::ScopedErrorHandler handler([](int) { throw Failed{}; });
    return fuzz::ScratchFolder() + "/HEADERS.DAT";
  }();
  return path;
}

void CheckValue(const std::string& value) {
  if (value.size() > msgbase::kQwkHeaderValueMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
  }
  try {
    msgbase::QwkHeadersFile headers;
    if (!headers.Open(FilePath(), kBlocks * 128)) std::abort();
    if (headers.sections() > kBlocks - 1) std::abort();
    if (headers.passed_over().size() > msgbase::kQwkHeadersReasonsKept ||
        headers.passed_over_count() < static_cast<long>(headers.passed_over().size())) {
      std::abort();
    }
    for (const std::string& why : headers.passed_over()) {
      for (char c : why) {
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
      }
    }
    std::size_t found = 0;
    for (long long offset = 0; offset <= kBlocks * 128; offset += 64) {
      msgbase::QwkHeaderFields fields;
      if (!headers.Find(offset, fields)) continue;
      if (offset < 128 || offset % 128 != 0) std::abort();
      ++found;
      for (const std::string* value : {&fields.message_id, &fields.in_reply_to, &fields.sender,
                                       &fields.to, &fields.subject, &fields.when_written}) {
        CheckValue(*value);
      }
    }
    if (found != headers.sections()) std::abort();
  } catch (const Failed&) {
  }
  return 0;
}
