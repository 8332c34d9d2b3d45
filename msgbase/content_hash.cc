// The ledger's content hash, in a source of its own: only the programs that hash a bag text
// link the crypto library.
#include <openssl/evp.h>

#include <string>
#include <string_view>

#include "msgbase/ledger.h"
#include "platform/durable_file.h"

namespace msgbase {

namespace {

// Two lower-case digits per byte, high half first: 0xAF becomes "af". The unsigned cast keeps
// bytes from 0x80 up from turning into negative indexes.
std::string HexOf(std::string_view digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : digest) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

}  // namespace

Digest::Digest() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Digest::~Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Digest::Add(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

// Finishing a digest closes the context to more input, so it is started again at once and the next
// Add begins a new message. The result is 32 raw bytes, which may include zeros, hence the
// explicit size.
std::string Digest::Bytes() {
  auto* context = static_cast<EVP_MD_CTX*>(context_);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Digest::Hex() { return HexOf(Bytes()); }

std::string ContentHash(std::string_view dos_path) {
  Digest digest;
  const bool read =
      platform::ReadBlocks(dos_path, [&digest](std::string_view block) { digest.Add(block); });
  // Blocks read before a failure are already in the digest; returning "" keeps a partial hash from
  // passing for the file's.
  if (!read) return "";
  return digest.Hex();
}

}  // namespace msgbase
