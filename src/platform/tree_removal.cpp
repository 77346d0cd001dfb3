/*
 * Removes a file, or a whole folder tree, without following links below the root. remove_tree
 * walks depth-first through descriptors. Each Level keeps one folder's listed names and its device
 * and inode. Subfolders are opened relative to the current descriptor, and the walk climbs back
 * through "..", checking that it lands in the recorded folder. Removal keeps only the first error,
 * ignoring ENOENT, and the walk goes on past failures, so as much as possible is removed and the
 * first problem is reported.
 */
#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// entries are listed once, when the folder is entered; a name added later stays, and that folder's
// removal then fails and is noted.
struct Level {
    std::string name;  // its name in the folder above
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<std::string> entries;
    std::size_t next = 0;
};

class Removal {
  public:
    void note(int err) {
        if (!problem_ && err != ENOENT) problem_ = std::strerror(err);
    }
    void note_text(const char* text) {
        if (!problem_) problem_ = text;
    }
    Status result() const { return problem_ ? Status(error(*problem_)) : ok_status(); }

    // The names in the open folder `fd` (left open); a listing that fails part-way is noted.
    std::vector<std::string> list(int fd) {
        std::vector<std::string> names;
        // readdir works on a duplicate, so closedir closes only the copy and fd stays open for the
        // walk. The copy shares fd's position, hence the rewinddir.
        int copy = ::dup(fd);
        if (copy < 0) {
            note(errno);
            return names;
        }
        DIR* dir = ::fdopendir(copy);
        if (dir == nullptr) {
            note(errno);
            ::close(copy);
            return names;
        }
        ::rewinddir(dir);
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (item == nullptr) {
                if (errno != 0) note(errno);
                break;
            }
            std::string name = item->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        ::closedir(dir);
        return names;
    }

  private:
    std::optional<std::string> problem_;
};

}  // namespace

Status remove_tree(const fs::path& path, const std::function<void(const fs::path&)>& entering) {
    Removal removal;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        removal.note(errno);
        return removal.result();
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) removal.note(errno);
        return removal.result();
    }

    UniqueFd current(::open(path.c_str(), kFolderFlags));
    if (current.fd < 0 || ::fstat(current.fd, &info) != 0) {
        removal.note(errno);
        return removal.result();
    }
    if (entering) entering(path);
    fs::path shown = path;  // the current folder's path, for `entering` only
    std::vector<Level> levels;
    // The root level has an empty name because it is removed by path with rmdir at the end, not
    // through unlinkat.
    levels.push_back({{}, info.st_dev, info.st_ino, removal.list(current.fd)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            const std::string name = std::move(level.name);
            levels.pop_back();
            if (levels.empty()) break;
            // Back up one folder, and only into the one this walk came from.
            UniqueFd up(::openat(current.fd, "..", kFolderFlags));
            struct stat above {};
            if (up.fd < 0 || ::fstat(up.fd, &above) != 0) {
                removal.note(errno);
                return removal.result();
            }
            // If a folder were moved mid-walk, ".." could lead outside the tree; the walk stops
            // rather than unlink names there.
            if (above.st_dev != levels.back().dev || above.st_ino != levels.back().ino) {
                removal.note_text("a folder was moved while it was being removed");
                return removal.result();
            }
            current = std::move(up);
            shown = shown.parent_path();
            if (::unlinkat(current.fd, name.c_str(), AT_REMOVEDIR) != 0) removal.note(errno);
            continue;
        }
        const std::string name = level.entries[level.next++];
        struct stat entry {};
        if (::fstatat(current.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            removal.note(errno);
            continue;
        }
        if (!S_ISDIR(entry.st_mode)) {
            if (::unlinkat(current.fd, name.c_str(), 0) != 0) removal.note(errno);
            continue;
        }
        // O_NOFOLLOW and the inode check below ensure the folder entered is the one fstatat just
        // saw, not a link or something swapped in.
        UniqueFd down(::openat(current.fd, name.c_str(), kFolderFlags));
        struct stat opened {};
        if (down.fd < 0 || ::fstat(down.fd, &opened) != 0) {
            removal.note(errno);
            continue;
        }
        if (opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) continue;  // replaced meanwhile
        current = std::move(down);
        shown /= name;
        if (entering) entering(shown);
        levels.push_back({name, opened.st_dev, opened.st_ino, removal.list(current.fd)});
    }
    // The root's descriptor is closed before the root itself is removed.
    current.reset();
    if (::rmdir(path.c_str()) != 0) removal.note(errno);
    return removal.result();
}

}  // namespace vorn
