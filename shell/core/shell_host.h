#pragma once
// What the bridge asks of the window system: window controls, file dialogs and the system opener.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/process.h"

namespace vorn {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    bool save = false;
    std::string title;
    bool multiple = false;   // open only
    bool directory = false;  // open only
    std::string default_path;
    std::vector<FileFilter> filters;
};

// Reads the page's dialog options; unknown keys are ignored, a wrong type is an error.
Result<FileDialogRequest> parse_dialog_request(bool save, const nlohmann::json& args);

class ShellHost {
public:
    virtual ~ShellHost() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    virtual void close() = 0;
    virtual void start_dragging() = 0;
    // `done` gets the chosen path (a string), several paths (an array), or null when cancelled.
    virtual void show_file_dialog(const FileDialogRequest& request, std::function<void(nlohmann::json)> done) = 0;
};

// Opens an outside address with the system's default handler.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual Status open_url(const std::string& url) = 0;
};

// xdg-open with the URL as its one argument; the child is reaped in the background.
class XdgUrlOpener final : public UrlOpener {
public:
    explicit XdgUrlOpener(std::shared_ptr<ProcessStarter> processes) : processes_(std::move(processes)) {}
    Status open_url(const std::string& url) override;

private:
    std::shared_ptr<ProcessStarter> processes_;
};

}  // namespace vorn
