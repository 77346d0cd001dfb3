#include "lib/instance_dirs.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/folder_names.h"

namespace vorn {
namespace {

std::string folder_or_default(std::string_view name) {
    auto sanitised = sanitize_folder_name(name);
    return sanitised.empty() ? std::string("instance") : sanitised;
}

// True when the candidate may be used: its folder did not exist and is now ours, or the test failed
// for another reason than an existing name (the caller's own creation then reports it). A file, a
// folder or a link of that name, even a dangling one, moves on to the next candidate.
bool reserve(const DataDirs& dirs, const std::string& candidate) {
    auto path = instance_dir(dirs, candidate);
    return ::mkdir(path.c_str(), 0755) == 0 || errno != EEXIST;
}

}  // namespace

std::filesystem::path instance_dir(const DataDirs& dirs, std::string_view folder_name) {
    return dirs.instances / folder_or_default(folder_name);
}

std::string unique_instance_folder(const DataDirs& dirs, std::string_view display_name, UuidSource& uuids) {
    const std::string base = folder_or_default(display_name);
    if (reserve(dirs, base)) return base;
    for (int n = 2; n <= 999; ++n) {
        auto candidate = base + "-" + std::to_string(n);
        if (reserve(dirs, candidate)) return candidate;
    }
    // Every numbered name is taken: a random one, still reserved when it can be.
    for (;;) {
        auto candidate = base + "-" + uuids.next().hex().substr(0, 6);
        if (reserve(dirs, candidate)) return candidate;
    }
}

Result<std::string> place_new_instance_folder(const DataDirs& dirs, const std::filesystem::path& work,
                                              std::string_view display_name, UuidSource& uuids) {
    auto name = unique_instance_folder(dirs, display_name, uuids);
    auto target = instance_dir(dirs, name);
    // The reserved folder is empty, so the rename replaces it whole.
    if (std::rename(work.c_str(), target.c_str()) != 0) {
        std::string text = std::strerror(errno);
        ::rmdir(target.c_str());
        return error(text);
    }
    return name;
}

}  // namespace vorn
