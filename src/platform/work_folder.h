#pragma once
// Folders of work in progress inside the launcher's own folders (a download arriving, an archive being
// unpacked): a fresh name that says what it holds ("<prefix>XXXXXX"), an flock held while the job runs,
// and removal with everything in it when the job ends, on every way out. What a job that was interrupted
// left behind (nobody holds it any more) is removed by the next job of its kind.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace vorn {

class WorkFolder {
  public:
    // A new folder "<prefix>XXXXXX" in `parent` (which must exist) with exactly `mode`, held at once.
    static Result<WorkFolder> create(const std::filesystem::path& parent, std::string_view prefix,
                                     mode_t mode = 0700);

    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&&) = delete;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    const std::filesystem::path& path() const { return path_; }
    // The folder was renamed into its final place: it is no longer ours to remove.
    void keep() { keep_ = true; }

  private:
    WorkFolder(std::filesystem::path path, UniqueFd held) : path_(std::move(path)), held_(std::move(held)) {}
    std::filesystem::path path_;
    UniqueFd held_;
    bool keep_ = false;
};

// Removes the folders of `parent` whose names start with `prefix` and that no job holds, with
// everything in them. Failures are ignored: the next job tries again.
void remove_abandoned_work_folders(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace vorn
