#include "modpacks/mrpack_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/instance_lookup.h"
#include "lib/own_paths.h"
#include "model/json_io.h"
#include "modpacks/mrpack_format.h"
#include "platform/folder_walk.h"
#include "platform/key_file_protector.h"
#include "platform/outside_file.h"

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

// A file read while the archive is written; opened without following links and refused unless it
// is a regular file, so nothing can swap in a pipe or device behind the walk's back.
struct FileSource {
    std::string path;
    zip_uint64_t size = 0;
    std::string* io_error = nullptr;  // the writer's: the first file error as the system words it
    int fd = -1;
    zip_error_t error;
    void fail(int code, int system_error, const std::string& text = {}) {
        zip_error_set(&error, code, system_error);
        if (io_error->empty()) *io_error = text.empty() ? std::strerror(system_error) : text;
    }
};

zip_int64_t read_file_source(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(userdata);
    switch (command) {
        case ZIP_SOURCE_OPEN: {
            auto file = OutsideFile::open(source->path, OutsideLinks::refuse);
            if (!file) {
                source->fail(ZIP_ER_OPEN, EINVAL, file.error());
                return -1;
            }
            source->fd = file->release();
            return 0;
        }
        case ZIP_SOURCE_READ: {
            for (;;) {
                auto n = ::read(source->fd, data, length);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    source->fail(ZIP_ER_READ, errno);
                    return -1;
                }
                return n;
            }
        }
        case ZIP_SOURCE_CLOSE:
            if (source->fd >= 0) ::close(source->fd);
            source->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            if (source->fd >= 0) ::close(source->fd);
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

// The archive under construction in its temporary file; removed unless committed.
class ArchiveWriter {
  public:
    ~ArchiveWriter() {
        if (archive_ != nullptr) zip_discard(archive_);
        if (!temp_.empty()) {
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
        }
    }

    Status create(const std::filesystem::path& output) {
        auto folder = output.parent_path().empty() ? std::filesystem::path(".") : output.parent_path();
        // A short name of its own, so that any output name the file system allows works.
        std::string pattern = (folder / ".vorn-export-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return error(std::strerror(errno));
        temp_ = pattern;
        ::fchmod(fd, 0644);
        temp_identity_ = identity_of(temp_);
        ::close(fd);
        int code = 0;
        archive_ = zip_open(temp_.c_str(), ZIP_TRUNCATE, &code);
        if (archive_ == nullptr) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            return error(text);
        }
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

    Status add_file(const std::string& name, const std::filesystem::path& path, std::uint64_t size) {
        auto* state = new FileSource{path.string(), size, &io_error_, -1, {}};
        zip_error_init(&state->error);
        auto* source = zip_source_function(archive_, &read_file_source, state);
        if (source == nullptr) {
            zip_error_fini(&state->error);
            delete state;
        }
        return add(name, source);
    }

    // Writes the archive (reading every file now) and moves it over the output. A file that cannot be
    // read is answered with the system's text, not the archive writer's wrapping of it.
    Status commit(const std::filesystem::path& output) {
        if (zip_close(archive_) != 0) return error(io_error_.empty() ? zip_strerror(archive_) : io_error_);
        archive_ = nullptr;
        std::error_code ec;
        std::filesystem::rename(temp_, output, ec);
        if (ec) return error(ec.message());
        temp_.clear();
        return ok_status();
    }

    const FileIdentity& temp_identity() const { return temp_identity_; }

  private:
    zip_t* archive_ = nullptr;
    std::string io_error_;
    std::filesystem::path temp_;
    FileIdentity temp_identity_;
};

std::string entry_name(const std::filesystem::path& relative) {
    std::string name = utf8_lossy(relative.generic_string());
    std::replace(name.begin(), name.end(), '\\', '/');
    return "overrides/" + name;
}

}  // namespace

Result<std::uint64_t> write_mrpack(const DataDirs& dirs, const Instance& instance,
                                   const std::string& output_path,
                                   const std::vector<std::filesystem::path>& private_folders) {
    const auto folder = instance_dir(dirs, instance.folder_name);
    const std::filesystem::path output(output_path);
    if (output.filename().empty()) return error(std::strerror(EISDIR));
    if (is_launcher_own_path(dirs, private_folders, output)) return error(kOwnPathMessage);
    const FileIdentity old_output = identity_of(output);

    ArchiveWriter writer;
    if (auto created = writer.create(output); !created) return error(created.error());
    const std::string index = to_pretty_json(mrpack_index_for(instance));
    if (auto added = writer.add_bytes(kMrpackIndexName, index); !added) return error(added.error());

    std::uint64_t count = 0;
    for (const char* name : kExportedFolders) {
        const auto root = folder / name;
        struct stat info;
        if (::stat(root.c_str(), &info) != 0) continue;
        Status added = ok_status();  // the first failure ends the export
        walk_folder(root, [&](const std::filesystem::path& path, const struct stat& entry) {
            // Regular files only: links are not followed, and a pipe would block the export for ever.
            if (!added || !S_ISREG(entry.st_mode)) return;
            // The archive being written, and the file it replaces, never go into it.
            if (writer.temp_identity().matches(entry) || old_output.matches(entry)) return;
            auto relative = path.lexically_relative(folder);
            if (relative.empty() || *relative.begin() == "..") return;
            added = writer.add_file(entry_name(relative), path, static_cast<std::uint64_t>(entry.st_size));
            if (added) ++count;
        });
        if (!added) return error(added.error());
    }
    if (auto committed = writer.commit(output); !committed) return error(committed.error());
    return count;
}

Result<std::uint64_t> export_mrpack(AppState& state, std::string instance_id, std::string output_path) {
    auto instance = find_instance_copy(state, instance_id);
    if (!instance) return error(instance.error());
    std::vector<std::filesystem::path> private_folders;
    if (state.platform.folders && state.platform.folders->config_home)
        private_folders.push_back(token_key_folder(*state.platform.folders->config_home));
    return write_mrpack(state.dirs, *instance, output_path, private_folders);
}

}  // namespace vorn
