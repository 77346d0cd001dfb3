#pragma once
// Where an instance's folder lives; how a new one is put in place, and an old one taken away, so that an
// interruption at any moment leaves the instances folder as the store says.
//
// A folder one of our jobs makes carries a mark (kUnrecordedMark) from before it takes its name until its
// record is saved; a folder being deleted gets the mark back before its record is saved away. Start-up
// (tidy_instances_folder) removes a marked folder that no record of a store it read whole names, and
// drops the mark of any other. A folder without the mark is the player's and is never touched. Work in progress lives
// under names no instance folder can take ("~" never survives sanitising), held by its job while it runs.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "platform/unique_fd.h"
#include "platform/uuid_source.h"
#include "platform/work_folder.h"

namespace vorn {

struct AppState;

inline constexpr std::string_view kCreateWorkPrefix = ".create~partial-";
inline constexpr std::string_view kDuplicateWorkPrefix = ".duplicate~partial-";
inline constexpr std::string_view kImportWorkPrefix = ".import~partial-";
inline constexpr std::string_view kRemovalWorkPrefix = ".remove~partial-";

// The file that marks a folder of ours that no saved record names yet, or any more.
inline constexpr std::string_view kUnrecordedMark = ".vorn-unrecorded";

// The instances folder joined with the sanitised folder name ("instance" when that is empty).
// Touches no file.
std::filesystem::path instance_dir(const DataDirs& dirs, std::string_view folder_name);

// A free folder name for a new instance called `display_name`: the sanitised name ("instance" when
// empty), else the lowest free "-2" ... "-999" suffix, else "-" and six random hexadecimal digits.
// Each candidate is tried under the path instance_dir gives it: `take` answers 0 when it has claimed that
// path, EEXIST when the name is taken (the next candidate is tried), or another error number, which ends
// the search with its text.
Result<std::string> unique_instance_folder(const DataDirs& dirs, std::string_view display_name, UuidSource& uuids,
                                           const std::function<int(const std::filesystem::path&)>& take);

// A held, marked work folder "<prefix>XXXXXX" in the instances folder, in which a new instance folder is
// built; what interrupted jobs of the same kind left is removed first.
Result<WorkFolder> make_new_instance_work_folder(const DataDirs& dirs, std::string_view prefix);

// Puts the complete work folder in place under a free folder name for `display_name` in one rename that
// never replaces anything, and answers that name. The folder keeps its mark and stays held by `work`
// (which no longer removes it); settle_new_instance_folder ends that. On failure `work` is unchanged.
Result<std::string> place_new_instance_folder(const DataDirs& dirs, WorkFolder& work, std::string_view display_name,
                                              UuidSource& uuids);

// After the save that was to store the new instance's record: its mark is dropped when the record was
// saved; otherwise the folder goes (only while it carries the mark).
void settle_new_instance_folder(const DataDirs& dirs, std::string_view folder_name, bool recorded);

// Appends a copy of the new record, whose folder is in place, under the instances lock and saves
// "instances.json" while holding it, then settles the folder. A failed save answers its text and takes
// the record out again and its folder away, so no later save stores it after all.
Status record_new_instance(AppState& state, const Instance& instance);

// An instance folder on its way out: held and marked before its record is saved away, then moved aside to
// a removal work name, so that what an interrupted removal leaves is finished at the next start.
class InstanceFolderRemoval {
  public:
    // Nothing when `folder` is not a folder of its own (missing, a link, a file) or cannot be marked.
    static std::optional<InstanceFolderRemoval> begin(const std::filesystem::path& folder);
    // The record stays after all: the mark goes, the folder stays.
    void cancel();
    // To a fresh removal work name in `dirs.instances`; where it was when that cannot be done.
    void move_aside(const DataDirs& dirs, UuidSource& uuids);
    const std::filesystem::path& path() const { return path_; }

  private:
    InstanceFolderRemoval(std::filesystem::path path, UniqueFd held) : path_(std::move(path)), held_(std::move(held)) {}
    std::filesystem::path path_;
    UniqueFd held_;
};

// At start-up, with `records` the list read whole from the store: removes work folders no job holds and
// marked folders no record names, and drops the mark of those a record names. With nullptr (the store
// was missing or could not be read whole) it removes nothing and drops every mark.
void tidy_instances_folder(const DataDirs& dirs, const std::vector<Instance>* records);

}  // namespace vorn
