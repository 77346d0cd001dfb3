#include "platform/folder_opener.h"

namespace vorn {

Status XdgFolderOpener::open_folder(const std::filesystem::path& folder) {
    SpawnOptions options;
    options.argv = {"xdg-open", folder.string()};
    auto child = processes_->start(options);
    if (!child) return error(child.error());
    // Dropping the handle leaves the opener running; it is reaped once it ends.
    return ok_status();
}

}  // namespace vorn
