#include "lib/own_paths.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

namespace vorn {
namespace fs = std::filesystem;

namespace {

struct Place {
    fs::path resolved;
    std::optional<std::pair<dev_t, ino_t>> identity;
};

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : canonical;
}

std::optional<std::pair<dev_t, ino_t>> identity_of(const fs::path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

Place place_of(const fs::path& path) {
    fs::path where = resolved(path);
    auto identity = identity_of(where);
    return {std::move(where), identity};
}

// Walks from `path` (resolved) up to "/"; the nearest of our places decides.
bool refused_at(const fs::path& path, const Place& root, const Place& instances,
                const std::vector<Place>& privates) {
    for (fs::path p = path;; p = p.parent_path()) {
        const auto identity = identity_of(p);
        auto is = [&](const Place& place) {
            return p == place.resolved || (identity && place.identity && *identity == *place.identity);
        };
        for (const auto& place : privates)
            if (is(place)) return true;
        if (is(instances)) return p == path;  // the folder itself is ours, what lies below it the player's
        if (is(root)) return true;
        if (p == p.parent_path() || p.empty()) return false;
    }
}

}  // namespace

bool is_launcher_own_path(const DataDirs& dirs, const std::vector<fs::path>& private_folders,
                          const fs::path& path) {
    const Place root = place_of(dirs.root);
    const Place instances = place_of(dirs.instances);
    std::vector<Place> privates;
    for (const auto& folder : private_folders) privates.push_back(place_of(folder));

    // Both the name itself (a link there is replaced, not written through) and where a link there leads.
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    const fs::path named = resolved(absolute.parent_path()) / absolute.filename();
    return refused_at(named, root, instances, privates) ||
           refused_at(resolved(absolute), root, instances, privates);
}

}  // namespace vorn
