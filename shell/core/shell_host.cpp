#include "shell/core/shell_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace vorn {
namespace {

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
    for (const auto* part : {&title, &default_path}) {
        if (!*part) return error(part->error());
    }
    for (const auto* part : {&multiple, &directory}) {
        if (!*part) return error(part->error());
    }
    request.title = *title;
    request.default_path = *default_path;
    request.multiple = !save && *multiple;
    request.directory = !save && *directory;
    if (auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
        if (!filters->is_array()) return error("Invalid dialog option filters");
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return error(std::strerror(rc));
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return ok_status();
}

}  // namespace vorn
