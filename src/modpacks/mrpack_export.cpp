#include "modpacks/mrpack_export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/instance_jobs.h"
#include "lib/instance_lookup.h"
#include "lib/own_paths.h"
#include "lib/page_paths.h"
#include "lib/safe_path.h"
#include "model/json_io.h"
#include "modpacks/mrpack_format.h"
#include "platform/folder_walk.h"
#include "platform/key_file_protector.h"
#include "platform/outside_file.h"
#include "platform/regular_file_replace.h"
#include "platform/unique_fd.h"

namespace vorn {
namespace {

constexpr std::array<const char*, 4> kExportedFolders{"mods", "config", "resourcepacks", "shaderpacks"};
// 1980-01-01 00:00:00, the earliest time the zip format holds.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0;
constexpr const char* kOwnPathMessage =
    "Vorn Launcher keeps its own files there; choose another place for the export.";

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    bool matches(const struct stat& info) const {
        return known && info.st_dev == device && info.st_ino == inode;
    }
};

FileIdentity identity_of(const std::filesystem::path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, true};
}

// A file read while the archive is written: the one the walk found (opened without following links, and
// refused unless it is still that regular file, so nothing can swap in a pipe or device behind the walk's
// back), read up to the size it had then, so a file another program keeps writing ends where it was found.
struct FileSource {
    std::string path;
    std::string shown;  // the file as the player knows it, relative to the instance folder
    struct stat found {};
    std::string* io_error = nullptr;  // the writer's: the first file error, naming the file
    std::optional<OutsideFile> file;
    zip_error_t error;
    void fail(int code, int system_error, const std::string& text = {}) {
        zip_error_set(&error, code, system_error);
        if (io_error->empty())
            *io_error = "Cannot read " + shown + ": " + (text.empty() ? std::strerror(system_error) : text);
    }
};

zip_int64_t read_file_source(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(userdata);
    switch (command) {
        case ZIP_SOURCE_OPEN: {
            auto file = OutsideFile::open_found(source->path, source->found);
            if (!file) {
                source->fail(ZIP_ER_OPEN, EINVAL, file.error());
                return -1;
            }
            source->file.emplace(std::move(file).value());
            return 0;
        }
        case ZIP_SOURCE_READ: {
            auto n = source->file->read_some(data, static_cast<std::size_t>(length));
            if (!n) {
                source->fail(ZIP_ER_READ, EIO, n.error());
                return -1;
            }
            return static_cast<zip_int64_t>(*n);
        }
        case ZIP_SOURCE_CLOSE:
            source->file.reset();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(source->found.st_size);
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&source->error);
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// The export's temporary file in the chosen folder: ".vorn-export-XXXXXX" once the archive is written,
// and while libzip writes it, the file libzip makes beside that name, ".vorn-export-XXXXXX.XXXXXX".
// Only one of the two exists at any time.
constexpr std::string_view kTempPrefix = ".vorn-export-";

// `prefix` followed by exactly six letters or digits, as mkstemp makes them.
bool is_temp_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool is_export_leftover(std::string_view name) {
    const std::size_t ours = kTempPrefix.size() + 6;
    if (name.size() == ours) return is_temp_name(name, kTempPrefix);
    return name.size() == ours + 7 && name[ours] == '.' && is_temp_name(name.substr(0, ours), kTempPrefix) &&
           is_temp_name(name.substr(ours), ".");
}

std::string not_regular(const std::string& output_path) {
    return utf8_lossy(output_path) + " is not a regular file";
}

// What went wrong with the export target, naming it: the system's own text alone would not say which path.
std::string target_failure(const std::string& output_path, const std::string& what) {
    return "Cannot export to " + utf8_lossy(output_path) + ": " + what;
}

// Why no file can be made at `output`, said before anything is written; none when its folder takes it.
std::optional<std::string> unwritable_target(const std::filesystem::path& output, const std::string& output_path) {
    if (output.filename().empty()) return target_failure(output_path, "it names a folder, not a file.");
    struct stat info;
    if (::lstat(output.c_str(), &info) == 0) return std::nullopt;  // what is there is looked at next
    int code = errno;
    if (code == ENAMETOOLONG) return target_failure(output_path, "the name is too long for this system.");
    if (code != ENOENT && code != ENOTDIR) return target_failure(output_path, std::strerror(code));
    const auto parent = output.parent_path();
    const std::string folder = utf8_lossy(parent.native());
    if (::stat(parent.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return target_failure(output_path, folder + " is not a folder.");
        return std::nullopt;
    }
    code = errno;
    if (code == ENOENT) return target_failure(output_path, "the folder " + folder + " does not exist.");
    if (code == ENOTDIR) return target_failure(output_path, "a part of " + folder + " is not a folder.");
    return target_failure(output_path, std::strerror(code));
}

// Exports into one folder hold it shared (an flock on the folder itself) while they write. The export
// that finds no other one there first removes what interrupted exports left: regular files of ours,
// known by their names alone; nothing else in the folder is touched.
UniqueFd hold_export_folder(const std::filesystem::path& folder) {
    UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.fd < 0) return held;  // the export itself then reports what is wrong with the folder
    if (::flock(held.fd, LOCK_EX | LOCK_NB) == 0) {
        std::vector<std::string> leftovers;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            auto name = it->path().filename().native();
            if (is_export_leftover(name)) leftovers.push_back(name);
        }
        for (const auto& name : leftovers) {
            struct stat info;
            if (::fstatat(held.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                ::unlinkat(held.fd, name.c_str(), 0);
        }
    }
    ::flock(held.fd, LOCK_SH);  // a file system without flock simply goes without the clean-up
    return held;
}

// The archive under construction: libzip writes it beside a short name of our own when it is closed;
// whatever is left of it is removed unless it was committed.
class ArchiveWriter {
  public:
    ~ArchiveWriter() {
        // Discarding drops libzip's own temporary file if it made one.
        if (archive_ != nullptr) zip_discard(archive_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }

    Status create(const std::filesystem::path& output) {
        auto folder = output.parent_path().empty() ? std::filesystem::path(".") : output.parent_path();
        folder_ = hold_export_folder(folder);
        // A short name of its own, so that any output name the file system allows works. mkstemp picks a
        // free one; it is given back at once, since libzip makes its own file beside it and only renames
        // that to this name once the archive is whole.
        std::string pattern = (folder / (std::string(kTempPrefix) + "XXXXXX")).string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return error(std::strerror(errno));
        ::close(fd);
        ::unlink(pattern.c_str());
        int code = 0;
        archive_ = zip_open(pattern.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
        if (archive_ == nullptr) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            return error(text);
        }
        temp_ = pattern;
        return ok_status();
    }

    Status add(const std::string& name, zip_source_t* source) {
        if (source == nullptr) return error(zip_strerror(archive_));
        auto index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return error(zip_strerror(archive_));
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_dostime(archive_, i, kDosTime, kDosDate, 0) != 0)
            return error(zip_strerror(archive_));
        return ok_status();
    }

    Status add_bytes(const std::string& name, const std::string& bytes) {
        return add(name, zip_source_buffer(archive_, bytes.data(), bytes.size(), 0));
    }

    Status add_file(const std::string& name, const std::filesystem::path& path, const std::string& shown,
                    const struct stat& found) {
        auto* state = new FileSource{path.string(), shown, found, &io_error_, std::nullopt, {}};
        zip_error_init(&state->error);
        auto* source = zip_source_function(archive_, &read_file_source, state);
        if (source == nullptr) {
            zip_error_fini(&state->error);
            delete state;
        }
        return add(name, source);
    }

    // Writes the archive (reading every file now) and moves it over the output. A file that cannot be
    // read is answered with the system's text naming it, not the archive writer's wrapping of it.
    Status commit(const std::filesystem::path& output, const std::string& output_path) {
        if (zip_close(archive_) != 0) {
            if (!io_error_.empty()) return error(io_error_);
            return error(target_failure(output_path, zip_strerror(archive_)));
        }
        archive_ = nullptr;
        // libzip makes its file for the owner alone; an export is for sharing.
        UniqueFd written(::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (written.fd < 0 || ::fchmod(written.fd, 0644) != 0)
            return error(target_failure(output_path, std::strerror(errno)));
        if (auto moved = replace_regular_file(temp_, output, utf8_lossy(output_path)); !moved) {
            if (moved.error() == not_regular(output_path)) return moved;
            return error(target_failure(output_path, moved.error()));
        }
        temp_.clear();
        return ok_status();
    }

  private:
    UniqueFd folder_;
    zip_t* archive_ = nullptr;
    std::string io_error_;
    std::filesystem::path temp_;
};

// A file whose name a ".mrpack" cannot carry back unchanged: not UTF-8 (entry names are UTF-8 text),
// holding "\" (a separator to every reader of the format, which would turn x\y.txt into x/y.txt), or a
// path the import would not place (":", a device name, a control character...).
std::optional<std::string> unexportable(const std::filesystem::path& relative) {
    const std::string& name = relative.native();
    const std::string text = utf8_lossy(name);
    if (text != name) return "Cannot export " + text + ": its name is not UTF-8 text";
    if (name.find('\\') != std::string::npos)
        return "Cannot export " + name + ": a .mrpack cannot hold \"\\\" in a file name";
    if (!safe_join("/", name)) return "Cannot export " + name + ": a .mrpack cannot hold this file name";
    return std::nullopt;
}

std::string entry_name(const std::filesystem::path& relative) {
    return "overrides/" + relative.generic_string();
}

}  // namespace

Result<std::uint64_t> write_mrpack(const DataDirs& dirs, const Instance& instance,
                                   const std::string& output_path,
                                   const std::vector<std::filesystem::path>& private_folders) {
    const auto folder = instance_dir(dirs, instance.folder_name);
    const std::filesystem::path output(output_path);
    if (auto refused = unwritable_target(output, output_path)) return error(*refused);
    if (is_launcher_own_path(dirs, private_folders, output)) return error(kOwnPathMessage);
    // Only a regular file is replaced: never a device, pipe, socket or folder, nor a link to anything.
    struct stat existing;
    if (::lstat(output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return error(not_regular(output_path));
    const FileIdentity old_output = identity_of(output);

    ArchiveWriter writer;
    if (auto created = writer.create(output); !created) return error(target_failure(output_path, created.error()));
    const std::string index = to_pretty_json(mrpack_index_for(instance));
    if (auto added = writer.add_bytes(kMrpackIndexName, index); !added) return error(added.error());

    std::uint64_t count = 0;
    for (const char* name : kExportedFolders) {
        const auto root = folder / name;
        struct stat info;
        if (::stat(root.c_str(), &info) != 0) continue;
        Status added = ok_status();  // the first failure ends the export
        WalkLimits limits;
        limits.within = folder;  // a folder that is a link out of the instance is not exported
        auto walked = walk_folder(
            root,
            [&](const std::filesystem::path& path, const struct stat& entry) {
                // Regular files only: links are not followed, and a pipe would block the export for ever.
                if (!added || !S_ISREG(entry.st_mode)) return;
                // The file the archive replaces never goes into it.
                if (old_output.matches(entry)) return;
                auto relative = path.lexically_relative(folder);
                if (relative.empty() || *relative.begin() == "..") return;
                if (auto refused = unexportable(relative)) {
                    added = error(*refused);
                    return;
                }
                added = writer.add_file(entry_name(relative), path, relative.native(), entry);
                if (added) ++count;
            },
            limits);
        if (!added) return error(added.error());
        // An archive that left out what it could not read would claim a whole instance.
        if (!walked) return error("Could not read " + walked.error());
    }
    if (auto committed = writer.commit(output, output_path); !committed) return error(committed.error());
    return count;
}

Result<std::uint64_t> export_mrpack(AppState& state, std::string instance_id, std::string output_path) {
    if (auto checked = read_page_path("export file", output_path, PagePath::chosen); !checked)
        return error(checked.error());
    // Held to the end: the instance is not deleted while its files are read.
    auto held = hold_instance(state, instance_id, InstanceJob::export_pack);
    if (!held) return error(held.error());
    std::vector<std::filesystem::path> private_folders;
    if (state.platform.folders && state.platform.folders->config_home)
        private_folders.push_back(token_key_folder(*state.platform.folders->config_home));
    return write_mrpack(state.dirs, held->record, output_path, private_folders);
}

}  // namespace vorn
