#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string name;
    struct stat info {};
};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gone since it was listed (or never there): nothing to report.
bool gone(int err) {
    return err == ENOENT;
}

// The path with every link resolved; the error number when it cannot be.
std::optional<fs::path> real_path(const fs::path& path, int& err) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        err = errno;
        return std::nullopt;
    }
    fs::path real(resolved);
    std::free(resolved);
    return real;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const std::string& p = path.native();
    const std::string& f = folder.native();
    if (f == "/") return true;
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

class Walk {
  public:
    Walk(const fs::path& root, const WalkLimits& limits) : root_(root), limits_(limits) {
        fs::path named = root.lexically_normal();
        if (!named.has_filename()) named = named.parent_path();
        root_name_ = named.filename();
    }

    void note(const fs::path& path, const std::string& text) {
        if (limits_.on_problem) limits_.on_problem(path, text);
        if (problem_) return;
        fs::path relative = path.lexically_relative(root_);
        fs::path shown = relative.empty() || relative == "." ? root_name_ : root_name_ / relative;
        problem_ = clip_for_message(utf8_lossy(shown.generic_string())) + ": " + text;
    }

    Status result() const { return problem_ ? Status(error(*problem_)) : ok_status(); }

    // The folder's entries with their own metadata; takes over `fd` and closes it before answering.
    std::vector<Entry> read_listing(int fd, const fs::path& folder) {
        std::vector<Entry> entries;
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            note(folder, std::strerror(errno));
            ::close(fd);
            return entries;
        }
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (item == nullptr) {
                if (errno != 0) note(folder, std::strerror(errno));
                break;
            }
            std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            Entry entry{std::move(name), {}};
            if (::fstatat(::dirfd(dir), entry.name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (!gone(errno)) note(folder / entry.name, std::strerror(errno));
                continue;
            }
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
        return entries;
    }

    // Opens a folder met below the root: never through a link, and only when it is still the folder found.
    std::optional<std::vector<Entry>> open_below(const fs::path& path, const struct stat& found) {
        return open_listing(path, O_NOFOLLOW, path, found);
    }

    // The listing of the folder opened at `open_path` (reported as `shown`), only when it is still the
    // folder `found` describes.
    std::optional<std::vector<Entry>> open_listing(const fs::path& open_path, int extra_flags,
                                                   const fs::path& shown, const struct stat& found) {
        int fd = ::open(open_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
        if (fd < 0) {
            if (!gone(errno)) note(shown, std::strerror(errno));
            return std::nullopt;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !same_file(info, found)) {
            note(shown, "changed while it was being read");
            ::close(fd);
            return std::nullopt;
        }
        return read_listing(fd, shown);
    }

    // The root's listing, or nothing when it is missing, no folder, or leads out of `within`.
    std::optional<std::vector<Entry>> open_root(struct stat& found) {
        if (::stat(root_.c_str(), &found) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) note(root_, std::strerror(errno));
            return std::nullopt;
        }
        if (!S_ISDIR(found.st_mode)) return std::nullopt;
        fs::path open_path = root_;
        int flags = 0;
        if (!limits_.within.empty()) {
            auto real = resolved(root_);
            auto boundary = resolved(limits_.within);
            if (!real || !boundary) return std::nullopt;
            if (!inside(*real, *boundary)) return std::nullopt;
            // Links resolved: nothing on the way may turn into one now.
            open_path = *real;
            flags = O_NOFOLLOW;
        }
        return open_listing(open_path, flags, root_, found);
    }

    std::optional<fs::path> resolved(const fs::path& path) {
        int err = 0;
        auto real = real_path(path, err);
        if (!real && !gone(err)) note(root_, std::strerror(err));
        return real;
    }

  private:
    const fs::path& root_;
    const WalkLimits& limits_;
    fs::path root_name_;
    std::optional<std::string> problem_;
};

}  // namespace

bool resolves_inside(const fs::path& path, const fs::path& folder) {
    int err = 0;
    auto real = real_path(path, err);
    auto boundary = real_path(folder, err);
    return real && boundary && inside(*real, *boundary);
}

Status walk_folder(const fs::path& root,
                   const std::function<void(const fs::path&, const struct stat&)>& visit,
                   const WalkLimits& limits) {
    if (limits.max_depth < 1) return ok_status();
    Walk walk(root, limits);
    struct stat root_info {};
    auto first = walk.open_root(root_info);
    if (!first) return walk.result();

    // Listings read whole, no descriptor kept: frames[i] holds the entries i + 1 levels below the root.
    struct Frame {
        fs::path folder;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back({root, std::move(*first)});
    // Folders entered, so that a bind mount of a folder inside itself cannot make the walk endless.
    std::set<std::pair<dev_t, ino_t>> entered{{root_info.st_dev, root_info.st_ino}};
    while (!frames.empty()) {
        if (frames.back().next == frames.back().entries.size()) {
            frames.pop_back();
            continue;
        }
        const int level = static_cast<int>(frames.size());
        Entry entry = std::move(frames.back().entries[frames.back().next++]);
        fs::path path = frames.back().folder / entry.name;
        visit(path, entry.info);
        if (!S_ISDIR(entry.info.st_mode) || level >= limits.max_depth) continue;
        if (limits.enter && !limits.enter(path, entry.info)) continue;
        if (level >= kWalkDepthCeiling) {
            walk.note(path, "folders nested more than " + std::to_string(kWalkDepthCeiling) + " deep");
            continue;
        }
        if (!entered.insert({entry.info.st_dev, entry.info.st_ino}).second) continue;
        auto listing = walk.open_below(path, entry.info);
        if (listing) frames.push_back({std::move(path), std::move(*listing)});
    }
    return walk.result();
}

}  // namespace vorn
