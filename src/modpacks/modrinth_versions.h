#pragma once
// The versions of a Modrinth project that suit a game version and a loader, and the file of a version
// to download.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "net/http_client.h"

namespace vorn {

// The service's versions in its order, as generic JSON values.
using ModrinthVersionList = std::vector<nlohmann::json>;

// The project's version list under `api_root`, filtered by loader (unless empty, "all" or "vanilla") and
// game version (unless empty or "all"), each as a one-element array.
std::string modrinth_versions_url(const std::string& api_root, const std::string& project_id,
                                  const std::string& game_version, const std::string& loader);

// An array answer gives its elements, any other JSON value an empty list. Errors: the client's text
// (no answer, or a body that is not JSON).
Result<ModrinthVersionList> fetch_modrinth_versions(const HttpClient& client, const std::string& url);

// Up to four requests, ending at the first non-empty list or the first error: the game version with the
// loader; its major.minor line with the loader; and, when `allow_fallback`, any game version with the
// loader, then no filter at all. An address already asked in this lookup is not asked again.
Result<ModrinthVersionList> find_modrinth_versions(const HttpClient& client, const std::string& api_root,
                                                   const std::string& project_id,
                                                   const std::string& game_version, const std::string& loader,
                                                   bool allow_fallback);

// The first file marked primary, else the first file; none without a non-empty "files" array.
std::optional<nlohmann::json> primary_file(const nlohmann::json& version);

// The file's digest "sha1" or "sha512" under "hashes", when it is a string.
std::optional<std::string> version_file_hash(const nlohmann::json& file, const char* kind);

}  // namespace vorn
