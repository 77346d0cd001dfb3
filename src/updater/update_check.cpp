/*
 * Runs the update check. The feed address falls back to a default and must pass the
 * HTTPS-or-loopback policy before it is fetched with a fresh client. The parsed manifest is then
 * compared with the installed visuals mods and with the launcher's own version. Versions compare
 * as runs of digits, so "1.10" is newer than "1.9". fetch_update_status returns its one
 * UpdateCheckResult on every path and stores the first problem in its error field.
 */
#include "updater/update_check.h"

#include <charconv>

#include "base/version.h"
#include "lib/app_state.h"
#include "lib/text_case.h"
#include "model/json_io.h"
#include "model/update_feed.h"
#include "net/http_status.h"
#include "net/url.h"
#include "platform/executable_path.h"
#include "visuals/visuals_archives.h"

namespace vorn {

namespace {

constexpr std::string_view kPolicyText =
    "Update URLs must use HTTPS for security (localhost HTTP is allowed only for local testing).";

std::string trimmed(std::string_view text) {
    return std::string(trim_unicode_whitespace(text));
}

// An asset is offered only with a non-blank version and either a non-blank single URL or at least
// one part address.
bool usable(const std::string& version, const std::string& url, const std::vector<std::string>& parts) {
    return !trimmed(version).empty() && (!trimmed(url).empty() || !parts.empty());
}

}  // namespace

std::string manifest_url(std::string_view address, std::string_view default_url) {
    std::string value = trimmed(address);
    return value.empty() ? std::string(default_url) : value;
}

Status validate_update_url(std::string_view address) {
    auto parts = parse_url(trimmed(address));
    if (parts && (parts->scheme == "https" ||
                  (parts->scheme == "http" && !parts->has_userinfo && is_loopback_host(parts->host)))) {
        return ok_status();
    }
    return error(std::string(kPolicyText));
}

Result<HttpClientPtr> update_http_client() {
    auto client = HttpClient::create(HttpProfile::update());
    if (!client) return error("Failed creating update HTTP client: " + client.error());
    return std::move(client).value();
}

std::vector<std::uint64_t> version_number_parts(std::string_view version) {
    std::vector<std::uint64_t> parts;
    std::size_t i = 0;
    while (i < version.size()) {
        // Every non-digit separates runs, so "v1.2-rc3" yields 1, 2, 3.
        if (version[i] < '0' || version[i] > '9') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < version.size() && version[end] >= '0' && version[end] <= '9') ++end;
        std::uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(version.data() + i, version.data() + end, value);
        if (ec == std::errc() && ptr == version.data() + end) parts.push_back(value);
        i = end;
    }
    return parts;
}

int compare_versions(std::string_view a, std::string_view b) {
    auto pa = version_number_parts(a);
    auto pb = version_number_parts(b);
    // The shorter list counts as padded with zeros: "1.2" against "1.2.0" compares 1=1, 2=2, 0=0
    // and gives 0, while "1.10" against "1.9" gives 1 at the second part.
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        std::uint64_t x = i < pa.size() ? pa[i] : 0;
        std::uint64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

UpdateCheckResult fetch_update_status(const AppState& state, std::string_view address_text,
                                      std::chrono::seconds stall_limit) {
    UpdateCheckResult result;
    result.configured = true;
    // configured is set before anything can fail, and feed_url is the trimmed or defaulted address
    // that is both fetched and reported back.
    result.feed_url = manifest_url(address_text, state.endpoints().default_update_feed_url());
    result.current_launcher_version = kLauncherVersion;
    result.installed_mods = local_visuals_state(state.dirs);

    // Each failure records its text and returns the partly filled result, so reachable stays false
    // and items stays empty.
    auto fail = [&](std::string text) {
        result.error = std::move(text);
        return result;
    };
    if (auto allowed = validate_update_url(result.feed_url); !allowed) return fail(allowed.error());
    auto client = update_http_client();
    if (!client) return fail(client.error());

    // The seconds since the epoch from the state's clock make each request's query unique; '&' is
    // used instead of '?' when the address already has a query.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(state.clock().now().time_since_epoch()).count();
    auto request =
        HttpRequest::get(result.feed_url + (result.feed_url.find('?') != std::string::npos ? "&" : "?") +
                         "t=" + std::to_string(seconds));
    request.with_header("Cache-Control", "no-cache");
    request.stall_timeout = stall_limit;
    // Every redirect target goes through the same address policy, so an HTTPS feed cannot be sent
    // on to plain HTTP on another host.
    request.redirect_check = [](const std::string& url) -> std::optional<std::string> {
        auto allowed = validate_update_url(url);
        if (allowed) return std::nullopt;
        return allowed.error();
    };
    auto fetched = (*client)->fetch(request, [](const HttpResponseHead& head) { return head.success(); });
    const HttpOutcome& outcome = fetched.outcome;
    // The order of the checks decides the message: a send failure comes first, then a non-success
    // status, and any other failed outcome is reported as bad manifest JSON.
    if (outcome.failure == HttpOutcome::Failure::Send)
        return fail("Could not reach update server: " + outcome.error);
    if (outcome.head && !outcome.head->success())
        return fail("Update server returned HTTP " + status_text(outcome.head->status));
    if (!outcome.ok()) return fail("Invalid update manifest JSON: " + outcome.error);
    auto feed = read_json_text<RemoteUpdateManifest>(fetched.response.body);
    if (!feed) return fail("Invalid update manifest JSON: " + std::string(kDecodingErrorText));

    result.reachable = true;
    result.release_notes = feed->release_notes;
    result.updated_at = feed->updated_at;
    for (const auto& line : kVisualsLines) {
        auto entry = feed->mods.find(std::string(line.game_line));
        if (entry == feed->mods.end()) continue;
        const RemoteModAsset& e = entry->second;
        if (!usable(e.version, e.url, e.parts)) continue;
        auto report = result.installed_mods.find(std::string(line.game_line));
        std::string installed =
            report != result.installed_mods.end() ? report->second : std::string(kNotInstalled);
        // A mod is offered when it is not installed at all, or when the feed version is strictly
        // newer; an equal or older feed version is skipped.
        if (installed != kNotInstalled && compare_versions(e.version, installed) != 1) continue;
        result.items.push_back(UpdateItem{"mod", std::string(line.game_line),
                                          "Vorn Visuals (" + std::string(line.game_line) + ")", installed,
                                          e.version, std::string(line.jar_name), e.url, e.parts,
                                          unicode_lower(trimmed(e.sha256)), e.size_bytes});
    }
    // The launcher is offered only when the feed version is strictly newer than the built-in
    // version.
    if (feed->launcher && usable(feed->launcher->version, feed->launcher->url, feed->launcher->parts) &&
        compare_versions(feed->launcher->version, kLauncherVersion) == 1) {
        const RemoteLauncherAsset& l = *feed->launcher;
        // The shown name is the executable's real file name; `fileName` stays the item's own identifier.
        result.items.push_back(UpdateItem{
            "launcher", "launcher", "Vorn Launcher (" + current_executable_name() + ")", kLauncherVersion,
            l.version, "Vorn.exe", l.url, l.parts, unicode_lower(trimmed(l.sha256)), l.size_bytes});
    }
    result.update_available = !result.items.empty();
    // mandatory follows the feed only when something is offered, so a mandatory flag with nothing
    // newer stays false.
    result.mandatory = result.update_available && feed->mandatory;
    return result;
}

}  // namespace vorn
