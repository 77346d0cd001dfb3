/*
 * Enforces one extraction's limits. admit and admit_entries add to running byte and entry counts,
 * and refuse once a ceiling or the inflation ratio would be passed; a refusal sets a lasting flag
 * and leaves the counts unchanged. made and make_folders record each path that is written, so that
 * after a refusal discard can take them away newest first.
 */
#include "lib/extraction_guard.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace vorn {

namespace fs = std::filesystem;

ExtractionGuard::ExtractionGuard(const ExtractionLimits& limits, std::uint64_t archive_bytes, std::string archive_name)
    : limits_(limits), archive_name_(std::move(archive_name)), archive_bytes_(archive_bytes) {}

Status ExtractionGuard::refuse(const std::string& reason) {
    refused_ = true;
    return error("Archive " + (archive_name_.empty() ? std::string() : archive_name_ + " ") + "refused: " + reason);
}

Status ExtractionGuard::admit(std::uint64_t bytes) {
    std::uint64_t total = written_ + bytes;
    // total < written_ catches the unsigned sum wrapping around.
    if (total < written_ || total > limits_.max_bytes) {
        return refuse("it unpacks to more than " + std::to_string(limits_.max_bytes / kMiB) + " MB");
    }
    if (limits_.max_ratio != 0 && total > limits_.ratio_floor) {
        // total > ratio * archive, without overflow (total is at least 1 here).
        if ((total - 1) / limits_.max_ratio >= archive_bytes_) {
            return refuse("it unpacks to more than " + std::to_string(limits_.max_ratio) + " times its size");
        }
    }
    written_ = total;
    return ok_status();
}

Status ExtractionGuard::admit_entries(std::uint64_t count) {
    std::uint64_t total = entries_ + count;
    if (limits_.max_entries != 0 && (total < entries_ || total > limits_.max_entries)) {
        return refuse("it holds more than " + std::to_string(limits_.max_entries) + " entries");
    }
    entries_ = total;
    return ok_status();
}

void ExtractionGuard::made(fs::path path) { made_.push_back(std::move(path)); }

Status ExtractionGuard::make_folders(const fs::path& base, const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path at = folder; at != base && at.has_relative_path(); at = at.parent_path()) {
        if (fs::exists(fs::symlink_status(at, ec))) break;
        missing.push_back(at);
        if (at.parent_path() == at) break;
    }
    // Folders are created outermost first, so each one's parent exists when it is made. Each is
    // recorded as soon as its creation reports no error, so discard can undo a partial run.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec) return error(ec.message());
        made(*it);
    }
    return ok_status();
}

void ExtractionGuard::discard() {
    std::error_code ec;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs::remove(*it, ec);  // a full folder stays
    made_.clear();
}

std::uint64_t archive_file_size(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace vorn
