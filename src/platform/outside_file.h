#pragma once
// Files from outside: a player's archives, logs and crash reports, other launchers' metadata. They are opened
// without waiting on a pipe or device left in a file's place, accepted only when they are regular files, and
// read within a bound, so a named pipe or a link to an endless device never stalls a command or fills memory.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "base/result.h"

namespace vorn {

// Whether the last component may be a symbolic link (the link's target is then checked like any file).
enum class OutsideLinks { follow, refuse };

// An open regular file; owns its descriptor (close-on-exec, blocking reads).
class OutsideFile {
  public:
    // Errors: the system's text (a missing file, a refused link, no permission), or "<name> is not a regular
    // file" for a folder, pipe, device or socket.
    static Result<OutsideFile> open(const std::filesystem::path& path,
                                    OutsideLinks links = OutsideLinks::follow);
    // The file a walk found at `path` with metadata `found`: opened without following a link, and only
    // while it is still that regular file (same device and inode; else "<name> changed while it was being
    // read"). Its size() is the size found, so a file that grows meanwhile is read only that far.
    static Result<OutsideFile> open_found(const std::filesystem::path& path, const struct stat& found);

    OutsideFile(OutsideFile&& other) noexcept;
    OutsideFile& operator=(OutsideFile&& other) noexcept;
    OutsideFile(const OutsideFile&) = delete;
    OutsideFile& operator=(const OutsideFile&) = delete;
    ~OutsideFile();

    int fd() const { return fd_; }
    // The size when it was opened (or found): reads through read_some() never go past it.
    std::uint64_t size() const { return size_; }
    // Hands the descriptor to the caller (for a reader that takes ownership, such as zip_fdopen).
    int release();

    // The whole file when it holds at most `limit` bytes, else "<name> is larger than <limit> bytes"
    // (also when it grows past the limit while being read).
    Result<std::string> read_all(std::uint64_t limit);
    // The last `limit` bytes (the whole file when it is smaller); `cut` tells whether bytes were left out.
    Result<std::string> read_tail(std::uint64_t limit, bool& cut);
    // The next bytes, at most `length`, never past size(); 0 at that end (or at the file's own end, when it
    // shrank meanwhile).
    Result<std::size_t> read_some(void* buffer, std::size_t length);

  private:
    OutsideFile(int fd, std::uint64_t size, std::string name)
        : fd_(fd), size_(size), name_(std::move(name)) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;  // where read_some() goes on
    std::string name_;  // the file name as shown in errors
};

// Shorthands: open and read whole, or open and read the tail.
Result<std::string> read_outside_file(const std::filesystem::path& path, std::uint64_t limit,
                                      OutsideLinks links = OutsideLinks::follow);
Result<std::string> read_outside_file_tail(const std::filesystem::path& path, std::uint64_t limit, bool& cut,
                                           OutsideLinks links = OutsideLinks::follow);

// Copies `source` to `target` (created or replaced, never through a link) when it is a regular file, so a
// pipe or device in its place is refused at once, and only as far as its size when opened. The error is
// the system's text (or OutsideFile's); a copy cut short stays as it is.
Status copy_outside_file(const std::filesystem::path& source, const std::filesystem::path& target,
                         OutsideLinks links = OutsideLinks::follow);

// How a copy of a found file ended.
enum class FoundFileCopy {
    gone,     // it disappeared meanwhile: nothing to copy
    whole,    // copied as it was found
    resized,  // its size changed while it was copied: the copy holds what was read up to the size found
};

// Copies the file a walk found (see OutsideFile::open_found) up to the size found. An error when it
// changed into another file or could not be copied.
Result<FoundFileCopy> copy_found_file(const std::filesystem::path& source, const struct stat& found,
                                      const std::filesystem::path& target);

}  // namespace vorn
