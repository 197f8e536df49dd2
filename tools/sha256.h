// SHA-256 digests, for list --sha256 and release's SHA256SUMS. The build links one of two
// definitions: sha256.cpp over OpenSSL's libcrypto, or sha256_none.cpp in a
// tool built without it, which refuses with a message naming the package.
#ifndef TOOLS_SHA256_H
#define TOOLS_SHA256_H

#include <string>

#include "tools/commands.h"

namespace ferrolith {

// The member's SHA-256 as 64 lower-case hexadecimal digits; the member lies
// inside the file. Throws a ToolError when no digest can be made.
std::string MemberSha256(const LauncherFile& file, const MemberEntry& entry);

// The SHA-256 of the whole file, as MemberSha256 gives it.
std::string FileSha256(const LauncherFile& file);

}  // namespace ferrolith

#endif
