// list --sha256 and release's SHA256SUMS over OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <cstdio>
#include <algorithm>
#include <memory>
#include <vector>

#include "tools/sha256.h"

namespace ferrolith {

namespace {

// Hashes the bytes `read` hands to its callback, in pieces, with
// libcrypto, which uses the processor's SHA instructions where there are
// any; the digest as lower-case hexadecimal digits.
template <typename Read>
std::string Sha256Of(const std::string& path, Read read) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
    throw ToolError(path, "SHA-256 is not available");
  }
  read([&](const uint8_t* bytes, size_t count) {
    if (EVP_DigestUpdate(hash.get(), bytes, count) != 1) throw ToolError(path, "SHA-256 failed");
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) throw ToolError(path, "SHA-256 failed");
  std::string hex;
  for (unsigned int i = 0; i < length; i++) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::string MemberSha256(const LauncherFile& file, const MemberEntry& entry) {
  return Sha256Of(file.Path, [&](auto take) { ReadMemberPieces(file, entry, take); });
}

std::string FileSha256(const LauncherFile& file) {
  return Sha256Of(file.Path, [&](auto take) {
    std::vector<uint8_t> buffer(PieceFor(file.FileSize));
    for (int64_t at = 0; at < file.FileSize;) {
      size_t piece = static_cast<size_t>(std::min<int64_t>(file.FileSize - at, static_cast<int64_t>(buffer.size())));
      ReadExactly(file, at, buffer.data(), piece);
      take(buffer.data(), piece);
      at += static_cast<int64_t>(piece);
    }
  });
}

}  // namespace ferrolith
