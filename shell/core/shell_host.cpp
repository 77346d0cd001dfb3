/*
 * Turns the page's dialog options into a FileDialogRequest and reports the first malformed option
 * as an error text. Opens outside URLs by starting xdg-open through a ProcessStarter.
 */
#include "shell/core/shell_host.h"

namespace vorn {
namespace {

// Absent and null both mean the empty text; any other non-string value is an error naming the key.
Result<std::string> optional_text(const nlohmann::json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::string();
    if (!it->is_string()) return error(std::string("Invalid dialog option ") + key);
    return it->get<std::string>();
}

Result<bool> optional_flag(const nlohmann::json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return false;
    if (!it->is_boolean()) return error(std::string("Invalid dialog option ") + key);
    return it->get<bool>();
}

}  // namespace

Result<FileDialogRequest> parse_dialog_request(bool save, const nlohmann::json& args) {
    if (!args.is_object()) return error("Invalid dialog options");
    FileDialogRequest request;
    request.save = save;
    auto title = optional_text(args, "title");
    auto default_path = optional_text(args, "defaultPath");
    auto multiple = optional_flag(args, "multiple");
    auto directory = optional_flag(args, "directory");
    // All four options are read first, then checked in the order title, defaultPath, multiple,
    // directory, so the first bad one in that order is the error reported.
    for (const auto* part : {&title, &default_path}) {
        if (!*part) return error(part->error());
    }
    for (const auto* part : {&multiple, &directory}) {
        if (!*part) return error(part->error());
    }
    request.title = *title;
    request.default_path = *default_path;
    // A save dialog never selects several files or a folder, whatever the page asked.
    request.multiple = !save && *multiple;
    request.directory = !save && *directory;
    if (auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
        if (!filters->is_array()) return error("Invalid dialog option filters");
        // One malformed entry rejects the whole request; an entry with an empty extensions array
        // is accepted.
        for (const auto& entry : *filters) {
            if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
                !entry.contains("extensions") || !entry["extensions"].is_array()) {
                return error("Invalid dialog option filters");
            }
            FileFilter filter{entry["name"].get<std::string>(), {}};
            for (const auto& extension : entry["extensions"]) {
                if (!extension.is_string()) return error("Invalid dialog option filters");
                filter.extensions.push_back(extension.get<std::string>());
            }
            request.filters.push_back(std::move(filter));
        }
    }
    return request;
}

Status XdgUrlOpener::open_url(const std::string& url) {
    SpawnOptions options;
    options.argv = {"xdg-open", url};
    auto child = processes_->start(options);
    // Only a failure to start is reported; what xdg-open does afterwards is not awaited.
    if (!child) return error(child.error());
    return ok_status();  // dropping the handle reaps the child in the background
}

}  // namespace vorn
