// SHA-256 (FIPS 180-4), fed in pieces, so that a member of any size is
// hashed in bounded memory.
#ifndef TOOLS_SHA256_H
#define TOOLS_SHA256_H

#include <stdint.h>

#include <array>
#include <string>

namespace ferrolith {

class Sha256 {
 public:
  Sha256();
  void Add(const uint8_t* bytes, size_t count);
  // The digest of everything added, as 64 lower-case hexadecimal digits.
  // Ends the hashing: nothing may be added afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> State;
  std::array<uint8_t, 64> Pending{};
  size_t PendingCount = 0;
  uint64_t TotalBytes = 0;
};

}  // namespace ferrolith

#endif
