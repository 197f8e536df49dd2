// list --sha256 and release in a tool built without OpenSSL's libcrypto:
// they say so.
#include "tools/sha256.h"

namespace ferrolith {

namespace {

[[noreturn]] void Missing(const LauncherFile& file) {
  throw ToolError(file.Path,
                  "this ferrolith was built without libcrypto and gives no SHA-256 "
                  "(build it with the Debian package libssl-dev installed)");
}

}  // namespace

std::string MemberSha256(const LauncherFile& file, const MemberEntry&) { Missing(file); }

std::string FileSha256(const LauncherFile& file) { Missing(file); }

}  // namespace ferrolith
