#include "platform/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace vorn {

ProcessLock ProcessLock::try_take(const std::filesystem::path& file) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600));
    // A file that cannot be written (or a folder in its place) still takes a lock through a reading open.
    if (fd.fd < 0 && (errno == EACCES || errno == EISDIR || errno == EROFS)) fd = UniqueFd(::open(file.c_str(), O_RDONLY | kFlags));
    if (fd.fd < 0) return ProcessLock(Outcome::unavailable, UniqueFd(), std::strerror(errno));
    int taken;
    do {
        taken = ::flock(fd.fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken == 0) return ProcessLock(Outcome::taken, std::move(fd), {});
    if (errno == EWOULDBLOCK) return ProcessLock(Outcome::held_elsewhere, UniqueFd(), {});
    return ProcessLock(Outcome::unavailable, UniqueFd(), std::strerror(errno));
}

}  // namespace vorn
