#pragma once
// A private HOME with its XDG folders for one test, removed afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/known_folders.h"

namespace vorn::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return base_; }
    std::filesystem::path home() const { return base_ / "home"; }
    std::filesystem::path data_home() const { return base_ / "data"; }
    std::filesystem::path config_home() const { return base_ / "config"; }
    // Where the launcher's data root lands for these folders.
    std::filesystem::path data_root() const { return data_home() / "Vorn"; }

    KnownFolders folders() const;
    // HOME, XDG_DATA_HOME and XDG_CONFIG_HOME as "NAME=value" entries for a child process.
    std::vector<std::pair<std::string, std::string>> env() const;

private:
    std::filesystem::path base_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vorn::testing
