#pragma once
// A short diagnosis of an instance's last run from its "latest.log" and newest crash report.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance_content.h"

namespace vorn {

struct AppState;

// The entry of `crash_folder` whose name begins with "crash-" and that was modified last (the later
// listed wins a tie); nothing when there is none or the folder cannot be listed.
std::optional<std::filesystem::path> newest_crash_report(const std::filesystem::path& crash_folder);

// The first line containing "Description:", trimmed; nothing when there is none.
std::optional<std::string> find_description_line(std::string_view crash_text);

// The last `limit` lines that are not blank, oldest first, untrimmed (carriage returns dropped).
std::vector<std::string> collect_log_tail(std::string_view log_text, std::size_t limit = 20);

// Never fails: missing or unreadable files count as empty, as do pipes and devices in their place. The
// log is read from its end (16 MiB at most), a larger report counts as unreadable. Every text of the
// answer has each of `tokens`, and any value after "--accessToken", replaced by "[REDACTED]".
CrashAnalysis analyze_crash(const DataDirs& dirs, std::string_view folder_name,
                            const std::vector<std::string>& tokens = {});

// Command: the analysis of the instance with this id, or "Instance not found"; the access tokens of the
// sessions in memory are hidden as the console hides them.
Result<CrashAnalysis> get_crash_analysis(AppState& state, std::string instance_id);

}  // namespace vorn
