#pragma once
// The update feed: its address and the address policy, the update client, version comparison, and the
// check that tells what is newer than what is installed.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/update_results.h"
#include "net/http_client.h"

namespace vorn {

struct AppState;

// The trimmed address, or the built-in feed address (ServiceEndpoints) when it is blank.
std::string manifest_url(std::string_view address, std::string_view default_url);

// https with any host, or http on exactly 127.0.0.1, localhost or [::1] (any case, any port); else the
// policy text. The address is parsed, so "http://localhost.evil" or "http://127.0.0.1@host" is refused.
Status validate_update_url(std::string_view address);

// A fresh client for one check or installation: "VornLauncher/<version>", 12 s to connect, no total limit.
Result<HttpClientPtr> update_http_client();

// The runs of ASCII digits in the text, each as a number; runs too large for 64 bits are dropped.
std::vector<std::uint64_t> version_number_parts(std::string_view version);
// -1 when a is older than b, 0 when equal (missing parts count as 0), 1 when newer.
int compare_versions(std::string_view a, std::string_view b);

// Updates stop when the server sends nothing for this long (a stuck server holds nobody forever); there
// is no limit on the whole request.
inline constexpr std::chrono::seconds kUpdateStallTimeout{60};

// Fetches the feed (cache-busting "t=" and "Cache-Control: no-cache") and compares it with what is
// installed. Never fails: every problem is the result's `error`.
UpdateCheckResult fetch_update_status(const AppState& state, std::string_view address,
                                      std::chrono::seconds stall_limit = kUpdateStallTimeout);

}  // namespace vorn
