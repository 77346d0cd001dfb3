#pragma once
// The one way files reach the launcher's folders: kept when already good, else fetched with up to three
// attempts, checked against the digests the caller knows, and moved into place.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "net/http_client.h"
#include "base/result.h"

namespace vorn {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

struct DownloadOptions {
    Sleeper sleep;  // waits between attempts; empty means a real sleep
    // A download that is still moving is never cut off by the client's total time-out; one that
    // receives nothing for this long is.
    std::chrono::seconds stall_timeout{60};
    // The file is read whole into memory afterwards (a document): its download is held to the client's
    // answer cap, and a larger answer is a read error.
    bool read_whole = false;
};

// Empty or absent digests are not checked. Errors: "Network error for {url}: {e}", "HTTP {status} for {url}",
// "Read error for {url}: {e}", "SHA-1 mismatch for {url}", "SHA-512 mismatch for {url}" (retried), or the
// plain text of a file-system failure (not retried).
Status download_verified(const HttpClient& client, const std::string& url,
                         const std::filesystem::path& destination, const std::optional<std::string>& sha1,
                         const std::optional<std::string>& sha512, const DownloadOptions& options = {});

// An empty expectation holds when the path exists (a folder counts); otherwise the file's digest must match.
bool file_matches_sha1(const std::filesystem::path& path, const std::string& expected);
bool file_matches_sha512(const std::filesystem::path& path, const std::string& expected);

// The destination with its extension replaced by "part" (x.jar -> x.part, x -> x.part, .cache ->
// .cache.part).
std::filesystem::path part_file_path(const std::filesystem::path& destination);

}  // namespace vorn
