#include "minecraft/crash_analysis.h"

#include <sys/stat.h>

#include <array>
#include <ctime>
#include <cctype>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/instance_lookup.h"
#include "lib/text_case.h"
#include "minecraft/game_console.h"
#include "platform/outside_file.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

// A log is read from its end and a crash report whole, each within this bound: a pipe, a device or an
// endless file in their place never stalls the command or fills memory.
constexpr std::uint64_t kMaxReadBytes = 16u << 20;

// The log's last lines as UTF-8 text (a cut first line left out; bytes that are not UTF-8 become U+FFFD,
// so one stray byte never hides the rest from the rules); "" when it is missing, unreadable or no regular
// file.
std::string read_log_text(const fs::path& path) {
    bool cut = false;
    auto bytes = read_outside_file_tail(path, kMaxReadBytes, cut);
    if (!bytes) return {};
    std::string text = std::move(bytes).value();
    if (cut) {
        // The first line was cut; without any line break, only the bytes of a cut character go.
        auto line_end = text.find('\n');
        std::size_t drop = line_end != std::string::npos ? line_end + 1 : 0;
        while (line_end == std::string::npos && drop < text.size() && (text[drop] & 0xC0) == 0x80) ++drop;
        text.erase(0, drop);
    }
    return utf8_lossy(text);
}

// The whole report as UTF-8 text, read like the log; "" when it is missing, unreadable, no regular file
// or larger than the bound.
std::string read_report_text(const fs::path& path) {
    auto bytes = read_outside_file(path, kMaxReadBytes);
    if (!bytes) return {};
    return utf8_lossy(*bytes);
}

// The value after each "--accessToken" (a game command line quoted in a log or report), as far as the
// next white space.
std::string redact_access_token_arguments(std::string text) {
    constexpr std::string_view kFlag = "--accessToken";
    constexpr std::string_view kRedacted = "[REDACTED]";
    for (auto at = text.find(kFlag); at != std::string::npos; at = text.find(kFlag, at)) {
        at += kFlag.size();
        auto start = at;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        if (start == at) continue;  // "--accessTokenX" is some other word
        auto end = start;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end == start || text.compare(start, end - start, kRedacted) == 0) continue;
        text.replace(start, end - start, kRedacted);
        at = start + kRedacted.size();
    }
    return text;
}

// The tokens the console hides, and any token on a quoted game command line, hidden the same way.
std::string redact_secrets(std::string text, const std::vector<std::string>& tokens) {
    for (const auto& token : tokens) text = redact_token(text, token);
    return redact_access_token_arguments(std::move(text));
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) { return trim_unicode_whitespace(text); }

// The entry's own modification time, as a listing reports it: a link counts with its own time.
std::optional<std::timespec> own_modification_time(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

bool not_earlier(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

struct Signature {
    std::string_view first;
    std::string_view second;
    std::string_view cause;
    std::string_view fix;
};

constexpr std::array<Signature, 4> kSignatures{{
    {"UnsupportedClassVersionError", "class file has wrong version",
     "Java version is too old for this Minecraft version.",
     "Open Settings → Java & Game and install the required Temurin Java runtime (Java 21/25)."},
    {"OutOfMemoryError", "Java heap space", "Minecraft ran out of allocated RAM.",
     "Increase RAM allocation to 6–8 GB in Instance Settings or close heavy apps."},
    {"ModResolutionException", "Incompatible mod set", "Incompatible or missing mod dependency detected.",
     "Check the Mods tab for missing dependencies (such as Fabric API) or conflicting mod versions."},
    {"zip END header not found", "ZipException", "A mod .jar file in this instance is corrupted.",
     "Remove the corrupted .jar in the Mods tab and reinstall it cleanly."},
}};

}  // namespace

std::optional<fs::path> newest_crash_report(const fs::path& crash_folder) {
    std::error_code ec;
    fs::directory_iterator it(crash_folder, ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> best;
    std::timespec best_time{};
    // An entry that cannot be looked at is skipped. A listing error leaves the iterator at its end (the
    // system cannot read past it); the reports listed so far still count.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (!entry.path().filename().string().starts_with("crash-")) continue;
        auto time = own_modification_time(entry.path());
        if (!time) continue;
        if (!best || not_earlier(*time, best_time)) {
            best = entry.path();
            best_time = *time;
        }
    }
    return best;
}

std::optional<std::string> find_description_line(std::string_view crash_text) {
    for (auto line : split_lines(crash_text)) {
        if (line.find("Description:") != std::string_view::npos) return std::string(trim(line));
    }
    return std::nullopt;
}

std::vector<std::string> collect_log_tail(std::string_view log_text, std::size_t limit) {
    auto lines = split_lines(log_text);
    std::vector<std::string> tail;
    for (auto it = lines.rbegin(); it != lines.rend() && tail.size() < limit; ++it) {
        if (!trim(*it).empty()) tail.emplace_back(*it);
    }
    return {tail.rbegin(), tail.rend()};
}

CrashAnalysis analyze_crash(const DataDirs& dirs, std::string_view folder_name,
                            const std::vector<std::string>& tokens) {
    fs::path folder = instance_dir(dirs, folder_name);
    fs::path log_path = folder / "logs" / "latest.log";
    auto crash_path = newest_crash_report(folder / "crash-reports");

    std::string log_text = redact_secrets(read_log_text(log_path), tokens);
    std::string crash_text = crash_path ? redact_secrets(read_report_text(*crash_path), tokens) : std::string();
    std::string combined = crash_text + "\n" + log_text;

    CrashAnalysis out;
    out.has_log = !log_text.empty();
    out.has_crash = crash_path.has_value();
    out.log_path = path_text_lossy(log_path);
    out.crash_path = crash_path ? path_text_lossy(*crash_path) : std::string();
    out.tail = collect_log_tail(log_text);

    for (const auto& signature : kSignatures) {
        if (combined.find(signature.first) != std::string::npos || combined.find(signature.second) != std::string::npos) {
            out.cause = signature.cause;
            out.fix = signature.fix;
            return out;
        }
    }
    if (auto description = find_description_line(crash_text)) {
        out.cause = *description;
        out.fix = "Inspect the full crash report and verify mod compatibility for this Minecraft version.";
    } else if (!log_text.empty()) {
        out.cause = "No fatal crash signature detected in latest.log.";
        out.fix = "Review the Console tab below for detailed runtime output.";
    } else {
        out.cause = "No game log found yet.";
        out.fix = "Launch the instance once to capture live logs and diagnostics.";
    }
    return out;
}

Result<CrashAnalysis> get_crash_analysis(AppState& state, std::string instance_id) {
    auto folder = find_instance_folder_name(state, instance_id);
    if (!folder) return error(folder.error());
    std::vector<std::string> tokens;
    for (const auto& [account_id, session] : *state.sessions.lock()) {
        if (auto token = console_redaction(session)) tokens.push_back(std::move(*token));
    }
    return analyze_crash(state.dirs, *folder, tokens);
}

}  // namespace vorn
