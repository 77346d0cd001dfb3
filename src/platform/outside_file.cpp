/*
 * Reads and copies files from outside the launcher's control, refusing anything that is not a
 * regular file. `OutsideFile::open` opens without blocking, checks the type, then restores
 * blocking mode and records the size. Reads use `pread` at explicit offsets, so they do not depend
 * on the descriptor's file position. `open_found` also ties the opened file to an earlier stat by
 * device and inode. The free functions read a whole file or its tail, copy to a target, or copy a
 * file found earlier while reporting whether it vanished or changed size.
 */
#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/utf8.h"

namespace vorn {
namespace {

// Size of the stack buffers used for reading and copying.
constexpr std::size_t kPiece = 64 * 1024;

// pread until `want` bytes or the end; the file may shrink or grow meanwhile.
Result<std::string> read_range(int fd, std::uint64_t offset, std::uint64_t want) {
    std::string bytes;
    char buffer[kPiece];
    while (bytes.size() < want) {
        // Example: `want` 150000 reads pieces of 65536, 65536 and 18928.
        auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, want - bytes.size()));
        ssize_t n = ::pread(fd, buffer, chunk, static_cast<off_t>(offset + bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return error(std::strerror(errno));
        }
        // End of file: fewer than `want` bytes come back when the file is shorter.
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace

Result<OutsideFile> OutsideFile::open(const std::filesystem::path& path, OutsideLinks links) {
    // O_NONBLOCK: opening a pipe with no writer (or a device) must not wait; it is refused below anyway.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // With O_NOFOLLOW, a symlink as the last component makes the open fail.
    if (links == OutsideLinks::refuse) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return error(std::strerror(errno));
    // Lossily converted for use in messages only.
    std::string name = utf8_lossy(path.filename().native());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int err = errno;
        ::close(fd);
        return error(std::strerror(err));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return error(name + " is not a regular file");
    }
    int status = ::fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK for the reads that follow; when F_GETFL fails, the flag stays set.
    if (status >= 0 && (status & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return OutsideFile(fd, static_cast<std::uint64_t>(info.st_size), std::move(name));
}

Result<OutsideFile> OutsideFile::open_found(const std::filesystem::path& path, const struct stat& found) {
    auto file = open(path, OutsideLinks::refuse);
    if (!file) return file;
    struct stat info {};
    if (::fstat(file->fd_, &info) != 0) return error(std::strerror(errno));
    // A different device or inode means the path now names another file than the one stat'ed
    // earlier.
    if (info.st_dev != found.st_dev || info.st_ino != found.st_ino)
        return error(file->name_ + " changed while it was being read");
    // Uses the earlier size, clamped at 0, so `read_some` stops where that size ends.
    file->size_ = static_cast<std::uint64_t>(std::max<off_t>(found.st_size, 0));
    return file;
}

OutsideFile::OutsideFile(OutsideFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      offset_(other.offset_),
      name_(std::move(other.name_)) {}

OutsideFile& OutsideFile::operator=(OutsideFile&& other) noexcept {
    if (this != &other) {
        // Closes this object's own descriptor before taking the other's; the self-move guard keeps
        // it from closing the one it would take.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        offset_ = other.offset_;
        name_ = std::move(other.name_);
    }
    return *this;
}

OutsideFile::~OutsideFile() {
    if (fd_ >= 0) ::close(fd_);
}

int OutsideFile::release() {
    // The caller owns the descriptor afterwards; the destructor sees -1 and closes nothing.
    return std::exchange(fd_, -1);
}

Result<std::string> OutsideFile::read_all(std::uint64_t limit) {
    const std::string too_large = name_ + " is larger than " + std::to_string(limit) + " bytes";
    if (size_ > limit) return error(too_large);
    // One byte past the limit tells a file that grew beyond it.
    auto bytes = read_range(fd_, 0, limit + 1);
    if (!bytes) return bytes;
    if (bytes->size() > limit) return error(too_large);
    return bytes;
}

Result<std::string> OutsideFile::read_tail(std::uint64_t limit, bool& cut) {
    // The size now, not at open: a log may have grown meanwhile.
    struct stat info {};
    // Falls back to the size at open when `fstat` fails.
    std::uint64_t size = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : size_;
    // Example: size 1000 and limit 300 start at 700 with `cut` set.
    std::uint64_t start = size > limit ? size - limit : 0;
    cut = start > 0;
    return read_range(fd_, start, limit);
}

Result<std::size_t> OutsideFile::read_some(void* buffer, std::size_t length) {
    // Clamps to what is left of the recorded size, so growth after open is never read. An offset
    // at or past that size gives 0, and a shrunk file yields a short read.
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - std::min(offset_, size_)));
    if (want == 0) return std::size_t{0};
    for (;;) {
        ssize_t n = ::pread(fd_, buffer, want, static_cast<off_t>(offset_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error(std::strerror(errno));
        offset_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }
}

Result<std::string> read_outside_file(const std::filesystem::path& path, std::uint64_t limit,
                                      OutsideLinks links) {
    auto file = OutsideFile::open(path, links);
    if (!file) return error(file.error());
    return file->read_all(limit);
}

Result<std::string> read_outside_file_tail(const std::filesystem::path& path, std::uint64_t limit, bool& cut,
                                           OutsideLinks links) {
    cut = false;
    auto file = OutsideFile::open(path, links);
    if (!file) return error(file.error());
    return file->read_tail(limit, cut);
}

namespace {

// Answers the bytes copied.
Result<std::uint64_t> copy_open_file(OutsideFile& file, const std::filesystem::path& target) {
    // Truncates any existing target. O_NOFOLLOW refuses to write through a symlink at the target
    // path.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) return error(std::strerror(errno));
    Status status = ok_status();
    std::uint64_t total = 0;
    char buffer[kPiece];
    while (status) {
        auto n = file.read_some(buffer, sizeof buffer);
        if (!n) {
            status = error(n.error());
            break;
        }
        if (*n == 0) break;
        // Writes the whole piece, retrying EINTR; on a write error the inner loop stops and the
        // outer loop ends because `status` failed.
        for (std::size_t done = 0; done < *n;) {
            auto written = ::write(out, buffer + done, *n - done);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) {
                status = error(std::strerror(errno));
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        total += *n;
    }
    // A close error is reported only when nothing failed before it.
    if (::close(out) != 0 && status) status = error(std::strerror(errno));
    if (!status) return error(status.error());
    return total;
}

}  // namespace

Status copy_outside_file(const std::filesystem::path& source, const std::filesystem::path& target,
                         OutsideLinks links) {
    auto file = OutsideFile::open(source, links);
    if (!file) return error(file.error());
    if (auto copied = copy_open_file(*file, target); !copied) return error(copied.error());
    return ok_status();
}

Result<FoundFileCopy> copy_found_file(const std::filesystem::path& source, const struct stat& found,
                                      const std::filesystem::path& target) {
    auto file = OutsideFile::open_found(source, found);
    if (!file) {
        struct stat now {};
        // Counts as gone only when the path no longer exists; any other open failure is an error.
        if (::lstat(source.c_str(), &now) != 0 && errno == ENOENT) return FoundFileCopy::gone;
        return error(file.error());
    }
    auto copied = copy_open_file(*file, target);
    if (!copied) return error(copied.error());
    // Cut short (it shrank) or left behind (it grew): the copy is not the file as it is now.
    struct stat now {};
    // The copied count is checked against the earlier size, and the open file's current size is
    // checked too.
    if (*copied != file->size() || (::fstat(file->fd(), &now) == 0 && now.st_size != found.st_size))
        return FoundFileCopy::resized;
    return FoundFileCopy::whole;
}

}  // namespace vorn
