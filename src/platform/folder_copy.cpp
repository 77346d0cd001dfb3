#include "platform/folder_copy.h"

#include <sys/stat.h>

#include <system_error>

#include "base/utf8.h"
#include "platform/folder_walk.h"
#include "platform/outside_file.h"

namespace vorn {

CopiedFiles copy_regular_files(const std::filesystem::path& source_root, const std::filesystem::path& from,
                               const std::filesystem::path& target_root, const std::filesystem::path& within,
                               OnCopyProblem on_problem) {
    CopiedFiles copied;
    auto note = [&](const std::string& text) {
        if (!copied.problem) copied.problem = "Could not copy " + text;
    };
    WalkLimits limits;
    limits.within = within;
    // Once stopped, the rest of the walk only lists.
    limits.enter = [&](const std::filesystem::path&, const struct stat&) {
        return !(copied.problem && on_problem == OnCopyProblem::stop);
    };
    auto walked = walk_folder(
        from,
        [&](const std::filesystem::path& path, const struct stat& found) {
            if (!S_ISREG(found.st_mode) || (copied.problem && on_problem == OnCopyProblem::stop)) return;
            const auto relative = path.lexically_relative(source_root);
            const auto target = target_root / relative;
            std::error_code ignored;  // a parent that cannot be made fails the copy below
            std::filesystem::create_directories(target.parent_path(), ignored);
            auto done = copy_found_file(path, found, target);
            if (!done)
                note(clip_for_message(utf8_lossy(relative.generic_string())) + ": " + done.error());
            else if (*done)
                ++copied.count;
        },
        limits);
    if (!walked) note(walked.error());
    return copied;
}

}  // namespace vorn
