#pragma once
// Shows a folder in the desktop's file manager.
#include <filesystem>
#include <memory>

#include "base/result.h"
#include "platform/process.h"

namespace vorn {

class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    // Starts the file manager and returns without waiting for it. The error is the system's text of a
    // failed process start.
    virtual Status open_folder(const std::filesystem::path& folder) = 0;
};

// Runs `xdg-open <folder>` (the path as one argument); the child is reaped in the background.
class XdgFolderOpener final : public FolderOpener {
public:
    explicit XdgFolderOpener(std::shared_ptr<ProcessStarter> processes) : processes_(std::move(processes)) {}
    Status open_folder(const std::filesystem::path& folder) override;

private:
    std::shared_ptr<ProcessStarter> processes_;
};

}  // namespace vorn
