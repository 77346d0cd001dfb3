#include "platform/folder_walk.h"

#include <system_error>
#include <vector>

namespace vorn {
namespace fs = std::filesystem;

void walk_folder(const fs::path& root, const std::function<void(const fs::path&, const struct stat&)>& visit,
                 const WalkLimits& limits) {
    if (limits.max_depth < 1) return;
    std::error_code ec;
    fs::directory_iterator first(root, ec);
    if (ec) return;
    // One open listing per level: the entries of open[i] are i + 1 levels below the root.
    std::vector<fs::directory_iterator> open;
    open.push_back(std::move(first));
    while (!open.empty()) {
        if (open.back() == fs::directory_iterator()) {
            open.pop_back();
            continue;
        }
        fs::path path = open.back()->path();
        // A listing error leaves this folder's iterator at its end; the folders above carry on.
        open.back().increment(ec);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        visit(path, info);
        if (!S_ISDIR(info.st_mode) || open.size() >= static_cast<std::size_t>(limits.max_depth)) continue;
        if (limits.enter && !limits.enter(path, info)) continue;
        fs::directory_iterator below(path, ec);
        if (!ec) open.push_back(std::move(below));
    }
}

}  // namespace vorn
