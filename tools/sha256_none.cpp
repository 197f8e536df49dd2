// list --sha256 in a tool built without OpenSSL's libcrypto: it says so.
#include "tools/sha256.h"

namespace ferrolith {

std::string MemberSha256(const LauncherFile& file, const MemberEntry&) {
  throw ToolError(file.Path,
                  "this ferrolith was built without libcrypto and gives no SHA-256 "
                  "(build it with the Debian package libssl-dev installed)");
}

}  // namespace ferrolith
