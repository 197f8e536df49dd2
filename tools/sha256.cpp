// list --sha256 over OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "tools/sha256.h"

namespace ferrolith {

// The SHA-256 of a member that lies inside the file, read in pieces and
// hashed by libcrypto, which uses the processor's SHA instructions where
// there are any.
std::string MemberSha256(const LauncherFile& file, const MemberEntry& entry) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
    throw ToolError(file.Path, "SHA-256 is not available");
  }
  ReadMemberPieces(file, entry, [&](const uint8_t* bytes, size_t count) {
    if (EVP_DigestUpdate(hash.get(), bytes, count) != 1) throw ToolError(file.Path, "SHA-256 failed");
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) throw ToolError(file.Path, "SHA-256 failed");
  std::string hex;
  for (unsigned int i = 0; i < length; i++) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace ferrolith
