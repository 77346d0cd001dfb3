/*
 * Derives an application id per data folder from the identifier and a SHA-256 digest of the
 * folder's resolved path.
 */
#include "shell/core/single_instance.h"

#include <system_error>

#include "net/digest.h"

namespace vorn {

std::string launcher_application_id(std::string_view identifier, const std::filesystem::path& data_root) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(data_root, ec);
    // If the path cannot be resolved, its unresolved text is hashed instead.
    if (ec) resolved = data_root;
    return std::string(identifier) + ".d" + digest_hex(DigestKind::Sha256, resolved.native()).substr(0, 16);
}

}  // namespace vorn
