#include "platform/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/tree_removal.h"

namespace vorn {
namespace fs = std::filesystem;

namespace {

// A folder is made and held in two steps: a clean-up of this process never looks in between.
std::shared_mutex& making_folders() {
    static std::shared_mutex mutex;
    return mutex;
}

}  // namespace

Result<WorkFolder> WorkFolder::create(const fs::path& parent, std::string_view prefix, mode_t mode) {
    std::shared_lock making(making_folders());
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr) return error(std::strerror(errno));
    WorkFolder work(fs::path(pattern),
                    UniqueFd(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    if (work.held_.fd < 0 || ::flock(work.held_.fd, LOCK_EX) != 0 || ::fchmod(work.held_.fd, mode) != 0) {
        return error(std::strerror(errno));  // the destructor removes the folder
    }
    return work;
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), held_(std::move(other.held_)), keep_(other.keep_) {}

WorkFolder::~WorkFolder() {
    if (!keep_ && !path_.empty()) (void)remove_tree(path_);
}

void remove_abandoned_work_folders(const fs::path& parent, std::string_view prefix) {
    // Each one held while it is removed, so that no other clean-up takes it on at the same time.
    std::vector<std::pair<fs::path, UniqueFd>> abandoned;
    {
        std::unique_lock no_folder_half_made(making_folders());
        std::error_code ec;
        for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (!it->path().filename().native().starts_with(prefix)) continue;
            UniqueFd held(::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (held.fd >= 0 && ::flock(held.fd, LOCK_EX | LOCK_NB) != 0) continue;  // a job still uses it
            abandoned.emplace_back(it->path(), std::move(held));
        }
    }
    for (const auto& [folder, held] : abandoned) (void)remove_tree(folder);
}

}  // namespace vorn
