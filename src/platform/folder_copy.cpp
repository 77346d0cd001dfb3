/*
 * Copies a player's files entry by entry. copy_found_entry decides for each entry whether it is
 * copied, passed over or a problem. copy_regular_files feeds it every entry that walk_folder
 * reports, mapping each path below source_root to the same place below target_root.
 * copy_single_file feeds it one lstat result. Both keep only the first problem text in CopiedFiles
 * while telling every problem to LeftOut, which keeps a capped list.
 */
#include "platform/folder_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "platform/folder_walk.h"
#include "platform/outside_file.h"

namespace vorn {

namespace fs = std::filesystem;

LeftOut::LeftOut(fs::path named_from, std::size_t named)
    : named_from_(std::move(named_from)), named_(named) {}

void LeftOut::skipped(const fs::path& path, const std::string& why) {
    if (full()) return;
    texts_.push_back("Skipped " + shown(path) + ": " + why);
}

void LeftOut::resized(const fs::path& path) {
    if (full()) return;
    texts_.push_back(shown(path) + " changed size while it was copied; its copy may be incomplete");
}

// Once named_ texts are kept, each further call only counts. With the default 20, a 21st and 22nd
// call make texts() end with "... and 2 more".
bool LeftOut::full() {
    if (texts_.size() < named_) return false;
    ++more_;
    return true;
}

std::string LeftOut::shown(const fs::path& path) const {
    // Relative to named_from_, with forward slashes, as lossy UTF-8, clipped for messages.
    return clip_for_message(utf8_lossy(path.lexically_relative(named_from_).generic_string()));
}

std::vector<std::string> LeftOut::texts() const {
    auto texts = texts_;
    if (more_ > 0) texts.push_back("... and " + std::to_string(more_) + " more");
    return texts;
}

namespace {

// Copies one entry a walk (or a single look) found to `target`, telling `problem` why it failed and
// `left_out` what it passed over. True when a file was copied.
bool copy_found_entry(const fs::path& path, const struct stat& found, const fs::path& target,
                      const std::function<void(const fs::path&, const std::string&)>& problem,
                      LeftOut* left_out) {
    // Folders are never copied themselves; a copied file creates its parents, so folders holding
    // no file are not made.
    if (S_ISDIR(found.st_mode)) return false;
    if (S_ISLNK(found.st_mode)) {
        if (left_out) left_out->skipped(path, "links are not copied");
        return false;
    }
    if (!S_ISREG(found.st_mode)) {
        if (left_out) left_out->skipped(path, "pipes, devices and sockets are not copied");
        return false;
    }
    std::error_code ignored;  // a parent that cannot be made fails the copy below
    fs::create_directories(target.parent_path(), ignored);
    auto done = copy_found_file(path, found, target);
    if (!done) {
        problem(path, done.error());
        return false;
    }
    // A resized file still counts as copied. One gone since it was found neither counts nor is a
    // problem.
    if (*done == FoundFileCopy::resized && left_out) left_out->resized(path);
    return *done != FoundFileCopy::gone;
}

}  // namespace

CopiedFiles copy_regular_files(const fs::path& source_root, const fs::path& from, const fs::path& target_root,
                               const fs::path& within, OnCopyProblem on_problem, LeftOut* left_out) {
    CopiedFiles copied;
    // Only the first problem becomes CopiedFiles::problem, but every one is told to left_out.
    auto note = [&](const fs::path& path, const std::string& why) {
        if (!copied.problem)
            copied.problem =
                "Could not copy " +
                clip_for_message(utf8_lossy(path.lexically_relative(source_root).generic_string())) + ": " +
                why;
        if (left_out) left_out->skipped(path, why);
    };
    const auto stopped = [&] { return copied.problem && on_problem == OnCopyProblem::stop; };
    WalkLimits limits;
    limits.within = within;
    // Once stopped, the rest of the walk only lists.
    limits.enter = [&](const fs::path&, const struct stat&) { return !stopped(); };
    // The walk's own failures, such as an unreadable folder, go through the same note.
    limits.on_problem = note;
    (void)walk_folder(
        from,
        [&](const fs::path& path, const struct stat& found) {
            if (stopped()) return;
            // With source_root "/a", the entry "/a/saves/w/level.dat" and target_root "/b", the
            // copy goes to "/b/saves/w/level.dat".
            if (copy_found_entry(path, found, target_root / path.lexically_relative(source_root), note,
                                 left_out))
                ++copied.count;
        },
        limits);
    return copied;
}

CopiedFiles copy_single_file(const fs::path& source, const fs::path& target, LeftOut* left_out) {
    CopiedFiles copied;
    auto note = [&](const fs::path& path, const std::string& why) {
        if (!copied.problem)
            copied.problem =
                "Could not copy " + clip_for_message(utf8_lossy(path.filename().native())) + ": " + why;
        if (left_out) left_out->skipped(path, why);
    };
    struct stat found {};
    // lstat, not stat, so a source that is a link is seen as one and skipped.
    if (::lstat(source.c_str(), &found) != 0) {
        // A missing source returns an empty result with no problem.
        if (errno != ENOENT) note(source, std::strerror(errno));
        return copied;
    }
    if (copy_found_entry(source, found, target, note, left_out)) ++copied.count;
    return copied;
}

}  // namespace vorn
