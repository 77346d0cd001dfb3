/*
 * Carries out an instance folder's life cycle, using a mark file and a held folder descriptor as
 * the state shared between steps and across restarts. A new instance is built in a marked work
 * folder, renamed to a free name without replacing anything, then settled once the store save
 * succeeds or fails. A removal marks and holds the folder, then moves it aside under a removal
 * work name. tidy_instances_folder finishes at start-up whatever an interruption left.
 */
#include "lib/instance_dirs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "lib/app_state.h"
#include "lib/folder_names.h"
#include "lib/stores.h"
#include "platform/own_files.h"
#include "platform/rename_no_replace.h"
#include "platform/tree_removal.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a non-folder, so marks are only read
// and written inside a real folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string folder_or_default(std::string_view name) {
    auto sanitised = sanitize_folder_name(name);
    return sanitised.empty() ? std::string("instance") : sanitised;
}

const std::string kMark(kUnrecordedMark);

bool has_mark(int folder_fd) {
    struct stat info {};
    return ::fstatat(folder_fd, kMark.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool put_mark(int folder_fd) {
    // O_NOFOLLOW refuses a link at the mark's name, and O_NONBLOCK keeps a FIFO there from
    // blocking the open. An existing mark is opened as it is, so marking twice succeeds.
    UniqueFd mark(::openat(folder_fd, kMark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    return mark.fd >= 0;
}

void drop_mark(int folder_fd) { (void)::unlinkat(folder_fd, kMark.c_str(), 0); }

}  // namespace

fs::path instance_dir(const DataDirs& dirs, std::string_view folder_name) {
    return dirs.instances / folder_or_default(folder_name);
}

Result<std::string> unique_instance_folder(const DataDirs& dirs, std::string_view display_name, UuidSource& uuids,
                                           const std::function<int(const fs::path&)>& take) {
    const std::string base = folder_or_default(display_name);
    auto attempt = [&](const std::string& candidate) { return take(instance_dir(dirs, candidate)); };
    // For "My Pack" the name "My Pack" is tried first, then "My Pack-2" up to "My Pack-999" while
    // each answers EEXIST. Any other error number skips ahead to the final return.
    int outcome = attempt(base);
    if (outcome == 0) return base;
    for (int n = 2; n <= 999 && outcome == EEXIST; ++n) {
        auto candidate = base + "-" + std::to_string(n);
        outcome = attempt(candidate);
        if (outcome == 0) return candidate;
    }
    // Every numbered name is taken: random ones.
    while (outcome == EEXIST) {
        // Each pass uses a fresh six-digit suffix. There is no cap on tries; only an outcome other
        // than EEXIST ends the loop.
        auto candidate = base + "-" + uuids.next().hex().substr(0, 6);
        outcome = attempt(candidate);
        if (outcome == 0) return candidate;
    }
    return error(std::strerror(outcome));
}

Result<WorkFolder> make_new_instance_work_folder(const DataDirs& dirs, std::string_view prefix) {
    if (auto made = create_own_folders(dirs.instances); !made) return error(made.error());
    remove_abandoned_work_folders(dirs.instances, prefix);
    auto work = WorkFolder::create(dirs.instances, prefix, kOwnFolderMode);
    if (!work) return error(work.error());
    UniqueFd folder(::open(work->path().c_str(), kFolderFlags));
    // The mark is put before the folder has any instance name, so an interruption after the rename
    // still leaves a marked folder that start-up can remove.
    if (folder.fd < 0 || !put_mark(folder.fd)) return error(std::strerror(errno));
    return work;
}

Result<std::string> place_new_instance_folder(const DataDirs& dirs, WorkFolder& work, std::string_view display_name,
                                              UuidSource& uuids) {
    auto name = unique_instance_folder(dirs, display_name, uuids, [&](const fs::path& target) {
        // errno is read right after the rename; EEXIST sends the search on to the next candidate.
        return rename_no_replace(work.path(), target) ? 0 : errno;
    });
    // From here the folder lives under its new name, and work must not remove it.
    if (name) work.keep();
    return name;
}

Status record_new_instance(AppState& state, const Instance& instance) {
    Status saved = ok_status();
    {
        // The lock is held across the save so the list in memory and the saved file change
        // together; pop_back undoes exactly the record just appended.
        auto instances = state.instances.lock();
        instances->push_back(clone_instance(instance));
        saved = save_instances(state.dirs, *instances);
        if (!saved) instances->pop_back();
    }
    settle_new_instance_folder(state.dirs, instance.folder_name, saved.ok());
    return saved;
}

void settle_new_instance_folder(const DataDirs& dirs, std::string_view folder_name, bool recorded) {
    const fs::path folder = instance_dir(dirs, folder_name);
    UniqueFd held(::open(folder.c_str(), kFolderFlags));
    // A folder that cannot be opened as a folder, or that carries no mark, is left as it is.
    if (held.fd < 0 || !has_mark(held.fd)) return;
    if (recorded) {
        drop_mark(held.fd);
    } else {
        (void)remove_tree(folder);
    }
}

std::optional<InstanceFolderRemoval> InstanceFolderRemoval::begin(const fs::path& folder) {
    UniqueFd held(::open(folder.c_str(), kFolderFlags));
    if (held.fd < 0) return std::nullopt;
    // Held, as every folder a job is at work on, so that no tidying takes it from this job; one that holds
    // it already (a job of ours finishing) does not stop the removal.
    (void)::flock(held.fd, LOCK_EX | LOCK_NB);
    if (!put_mark(held.fd)) return std::nullopt;
    return InstanceFolderRemoval(folder, std::move(held));
}

void InstanceFolderRemoval::cancel() { drop_mark(held_.fd); }

void InstanceFolderRemoval::move_aside(const DataDirs& dirs, UuidSource& uuids) {
    // Up to 100 fresh names are tried, retrying only on EEXIST. Any other failure, or running out
    // of tries, leaves the folder and path_ where they were.
    for (int tries = 0; tries < 100; ++tries) {
        fs::path aside = dirs.instances / (std::string(kRemovalWorkPrefix) + uuids.next().hex().substr(0, 6));
        if (rename_no_replace(path_, aside)) {
            path_ = std::move(aside);
            return;
        }
        if (errno != EEXIST) return;
    }
}

void tidy_instances_folder(const DataDirs& dirs, const std::vector<Instance>* records) {
    // Without a store read whole nothing here can be proven unrecorded: the store set aside may name any
    // folder. Nothing goes then, and every mark does, so that no later start removes such a folder either.
    if (records) {
        // The removal prefix is swept too, which finishes a removal that was interrupted after
        // move_aside.
        for (auto prefix : {kCreateWorkPrefix, kDuplicateWorkPrefix, kImportWorkPrefix, kRemovalWorkPrefix})
            remove_abandoned_work_folders(dirs.instances, prefix);
    }
    // Found first and acted on after, so the listing never changes under its own reading.
    std::error_code ec;
    std::vector<std::pair<fs::path, UniqueFd>> marked;
    for (fs::directory_iterator it(dirs.instances, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        UniqueFd folder(::open(it->path().c_str(), kFolderFlags));
        // Held: a job is still at work on it.
        if (folder.fd < 0 || !has_mark(folder.fd) || ::flock(folder.fd, LOCK_EX | LOCK_NB) != 0) continue;
        marked.emplace_back(it->path(), std::move(folder));
    }
    for (const auto& [path, folder] : marked) {
        // Without records every marked folder counts as named, so only the marks go. Paths are
        // compared as instance_dir builds them, so a record's folder name goes through the same
        // sanitising.
        const bool named = !records || std::any_of(records->begin(), records->end(), [&](const Instance& record) {
            return instance_dir(dirs, record.folder_name) == path;
        });
        if (named) {
            drop_mark(folder.fd);
        } else {
            (void)remove_tree(path);
        }
    }
}

}  // namespace vorn
