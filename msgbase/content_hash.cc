// The ledger's content hash, in a source of its own: only the programs that hash a bag text
// link the crypto library.
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "msgbase/ledger.h"
#include "platform/durable_file.h"

namespace msgbase {

std::string ContentHash(std::string_view dos_path,
                        const std::function<void(std::string_view)>& each_block) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  const bool read = platform::ReadBlocks(dos_path, [&](std::string_view block) {
    EVP_DigestUpdate(context.get(), block.data(), block.size());
    if (each_block) each_block(block);
  });
  if (!read) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int k = 0; k < size; ++k) {
    text += kHex[digest[k] >> 4];
    text += kHex[digest[k] & 15];
  }
  return text;
}

}  // namespace msgbase
