/*
 * Loops write() until the view is empty, dropping each accepted prefix; EINTR retries, and any
 * other error returns its strerror text.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn {

Status write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error(std::strerror(errno));
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok_status();
}

}  // namespace vorn
