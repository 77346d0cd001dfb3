/*
 * Creates a fresh directory under the system temp folder for one test, with home, data and config
 * subfolders. It hands those paths to the launcher either as known folders or as environment
 * variables for a child process, and removes the whole tree when the object is destroyed.
 * read_file and write_file move whole files as raw bytes, and write_file creates the parent
 * folders first.
 */
#include "support/temp_home.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::testing {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable string, and
    // base_ is set only once that succeeds.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(data_home());
    std::filesystem::create_directories(config_home());
}

TempHome::~TempHome() {
    std::error_code ec;
    // Owner permissions are added back before removal so folders a test made unreadable can still
    // be deleted; ec keeps both calls from throwing out of the destructor.
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(base_, ec);
}

KnownFolders TempHome::folders() const {
    KnownFolders folders;
    folders.user_profile = home();
    folders.roaming_app_data = home();
    folders.local_app_data = data_home();
    folders.config_home = config_home();
    return folders;
}

std::vector<std::pair<std::string, std::string>> TempHome::env() const {
    return {{"HOME", home().string()}, {"XDG_DATA_HOME", data_home().string()}, {"XDG_CONFIG_HOME", config_home().string()}};
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace vorn::testing
