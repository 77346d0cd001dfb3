#include "platform/folder_walk.h"

#include <system_error>
#include <vector>

namespace vorn {
namespace fs = std::filesystem;

void walk_folder(const fs::path& root,
                 const std::function<void(const fs::path&, const struct stat&)>& visit) {
    std::error_code ec;
    fs::directory_iterator first(root, ec);
    if (ec) return;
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
        if (!S_ISDIR(info.st_mode)) continue;
        fs::directory_iterator below(path, ec);
        if (!ec) open.push_back(std::move(below));
    }
}

}  // namespace vorn
