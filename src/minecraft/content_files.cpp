#include "minecraft/content_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/utf8.h"
#include "lib/content_kinds.h"
#include "lib/instance_dirs.h"
#include "lib/list_orders.h"
#include "lib/safe_path.h"
#include "lib/text_case.h"
#include "platform/file_in_use.h"
#include "platform/rename_no_replace.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDisabled = ".disabled";

fs::path kind_folder(const DataDirs& dirs, std::string_view folder_name, std::string_view kind) {
    return instance_dir(dirs, folder_name) / content_kind_folder(kind);
}

std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// A failed rename or deletion in words that hold here.
std::string file_failure_text(std::string_view doing, std::string_view verb, std::string_view name, int code) {
    if (held_by_running_program(code)) return "Close Minecraft before " + std::string(doing) + ": " + system_text(code);
    return "Could not " + std::string(verb) + " " + utf8_lossy(name) + ": " + system_text(code);
}

// Removes every trailing `ending` (exact letter case).
std::string_view strip_all(std::string_view name, std::string_view ending) {
    while (name.ends_with(ending)) name.remove_suffix(ending.size());
    return name;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name ends in ".disabled" in any letter case, as the listing reads it.
bool ends_disabled(std::string_view name) {
    if (name.size() < kDisabled.size()) return false;
    const std::string_view tail = name.substr(name.size() - kDisabled.size());
    return std::equal(tail.begin(), tail.end(), kDisabled.begin(),
                      [](char a, char b) { return ascii_lower(a) == b; });
}

// NUL ends a path for the system, so a name holding one would reach another file.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// "C:" or "C:\": a Windows drive root, which names no file.
bool is_drive(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[1] != ':') return false;
    if (name.size() == 3 && name[2] != '\\') return false;
    const char letter = static_cast<char>(name[0] | 0x20);
    return letter >= 'a' && letter <= 'z';
}

// The file-name part of a name from the page: its last component, trailing separators and "." parts
// aside as in any path ("sub/x.jar/." names "x.jar"); "", "." or ".." when it has none (a drive root
// such as "C:\" has none either). Names are names on this system: only "/" separates, so
// "old\sodium.jar" is that one file, never "sodium.jar".
std::string_view file_name_component(std::string_view name) {
    for (;;) {
        const std::string_view last = last_path_component(name, PathSeparators::local);
        if (last.size() == name.size()) return is_drive(last) ? std::string_view() : last;
        if (!last.empty() && last != ".") return last;
        name.remove_suffix(last.size() + 1);
    }
}

bool exists_here(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Writes a copy of the open source into a fresh file of `folder` and renames it over `target`.
Status copy_via_fresh_file(int in, mode_t mode, const fs::path& folder, const fs::path& target) {
    std::string temp = (folder / ".vorn-copy-XXXXXX").string();
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) return error(system_text(errno));
    auto fail = [&](int code) {
        if (out >= 0) ::close(out);
        ::unlink(temp.c_str());
        return error(system_text(code));
    };
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(errno);
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return fail(errno);
            done += put;
        }
    }
    if (::fchmod(out, mode & 0777) != 0) return fail(errno);
    int closed = ::close(out);
    out = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    return ok_status();
}

}  // namespace

std::vector<InstanceFile> list_content_files(const DataDirs& dirs, std::string_view folder_name, std::string_view kind) {
    const std::string ending(content_kind_ending(kind));
    const std::string disabled_ending = ending + std::string(kDisabled);
    std::vector<InstanceFile> files;
    std::error_code ec;
    fs::directory_iterator it(kind_folder(dirs, folder_name, kind), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec)) continue;
        const std::string name = utf8_lossy(it->path().filename().native());
        const std::string lowered = unicode_lower(name);
        if (!lowered.ends_with(ending) && !lowered.ends_with(disabled_ending)) continue;
        const auto size = it->file_size(entry_ec);
        if (entry_ec) continue;
        InstanceFile file;
        file.file_name = name;
        file.display_name = std::string(strip_all(strip_all(strip_all(name, kDisabled), ".jar"), ".zip"));
        file.enabled = !ends_disabled(name);
        file.size_bytes = size;
        file.kind = std::string(kind);
        files.push_back(std::move(file));
    }
    sort_content_files(files);
    return files;
}

Result<std::string> toggle_content_file(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                                        std::string_view file_name, bool enable) {
    const std::string_view name = file_name_component(file_name);
    // The ending counts in any letter case, as in the listing: "x.jar.DISABLED" is x.jar switched off,
    // and keeps its own spelling of the ending while it stays off.
    std::string_view stem = name;
    while (ends_disabled(stem)) stem.remove_suffix(kDisabled.size());
    const std::string base(stem);
    const std::string ending(ends_disabled(name) ? name.substr(name.size() - kDisabled.size()) : kDisabled);
    // ".disabled" alone, or one that leaves "." or "..", names no file of the folder.
    if (!is_plain_name(name) || !is_plain_name(base)) return error("Invalid file name");
    const fs::path folder = kind_folder(dirs, folder_name, kind);
    const fs::path enabled_path = folder / base;
    const fs::path disabled_path = folder / (base + ending);
    const fs::path& from = enable ? disabled_path : enabled_path;
    const fs::path& to = enable ? enabled_path : disabled_path;
    const std::string answer = enable ? base : base + ending;
    if (!exists_here(from)) {
        // Already in the state asked for; with neither name there, the file is gone.
        if (exists_here(to)) return answer;
        return error("File not found: " + utf8_lossy(name));
    }
    if (!rename_no_replace(from, to)) {
        const int code = errno;
        if (code == ENOENT) return error("File not found: " + utf8_lossy(name));
        if (code == EEXIST) {
            return error(utf8_lossy(base) + " and " + utf8_lossy(base + ending) +
                         " both exist; remove one of them first.");
        }
        return error(file_failure_text("toggling", "toggle", name, code));
    }
    return answer;
}

Status delete_content_file(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                           std::string_view file_name) {
    const std::string_view name = file_name_component(file_name);
    if (!is_plain_name(name)) return error("Invalid file name");
    const fs::path path = kind_folder(dirs, folder_name, kind) / std::string(name);
    if (!exists_here(path)) return ok_status();
    // unlink takes a link itself and refuses a folder, as deleting one file should.
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return ok_status();  // gone meanwhile: nothing to delete
        return error(file_failure_text("deleting", "delete", name, errno));
    }
    return ok_status();
}

Result<std::uint64_t> copy_content_files(const DataDirs& dirs, std::string_view folder_name, std::string_view kind,
                                         const std::vector<std::string>& sources) {
    const fs::path folder = kind_folder(dirs, folder_name, kind);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return error("Could not create " + utf8_lossy(folder.native()) + ": " + ec.message());

    std::uint64_t copied = 0;
    for (const auto& source : sources) {
        const std::string_view name = file_name_component(source);
        if (!is_plain_name(name) || source.find('\0') != std::string::npos) continue;
        struct stat from{};
        if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) continue;
        int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (in < 0) return error("Could not read " + utf8_lossy(source) + ": " + system_text(errno));
        if (::fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
            ::close(in);
            continue;
        }
        const fs::path target = folder / std::string(name);
        struct stat to{};
        // Copying a file onto itself would empty it; it is already in place.
        if (::lstat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
            ::close(in);
            ++copied;
            continue;
        }
        auto done = copy_via_fresh_file(in, from.st_mode, folder, target);
        ::close(in);
        if (!done) return error("Could not copy " + utf8_lossy(source) + " to " + utf8_lossy(target.native()) + ": " + done.error());
        ++copied;
    }
    return copied;
}

}  // namespace vorn
