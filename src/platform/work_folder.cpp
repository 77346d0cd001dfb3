#include "platform/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vorn {
namespace fs = std::filesystem;

Result<WorkFolder> WorkFolder::create(const fs::path& parent, std::string_view prefix, mode_t mode) {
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
    std::error_code ec;
    if (!keep_ && !path_.empty()) fs::remove_all(path_, ec);
}

void remove_abandoned_work_folders(const fs::path& parent, std::string_view prefix) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().filename().native().starts_with(prefix)) found.push_back(it->path());
    }
    for (const auto& folder : found) {
        UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (held.fd >= 0 && ::flock(held.fd, LOCK_EX | LOCK_NB) != 0) continue;  // a job still uses it
        fs::remove_all(folder, ec);
    }
}

}  // namespace vorn
