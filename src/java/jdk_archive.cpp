#include "java/jdk_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "lib/extraction_guard.h"
#include "lib/safe_path.h"
#include "platform/own_files.h"
#include "platform/unique_fd.h"

namespace vorn {
namespace {

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string system_text(int err) { return std::strerror(err); }

// The entry's name as shown in an error.
std::string entry_text(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    return clip_for_message(utf8_lossy(name != nullptr ? name : ""));
}

std::string reader_text(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "unknown archive error";
}

// What happened to one entry: written, skipped as unsafe, or a failure that ends the extraction.
struct Outcome {
    bool skipped = false;
    std::optional<std::string> failure;
    static Outcome ok() { return {}; }
    static Outcome skip() { return {true, std::nullopt}; }
    static Outcome fail(std::string text) { return {false, std::move(text)}; }
};

// The parts of an entry name under the target: "." parts and a final "/" dropped first (as in
// "./jdk-21/bin/"); nothing when safe_join refuses the rest.
std::optional<std::vector<std::string>> entry_parts(const std::filesystem::path& target, const char* raw) {
    if (raw == nullptr) return std::nullopt;
    std::string_view name(raw);
    std::string cleaned;
    if (!name.empty() && name.front() == '/') {
        cleaned = name;  // absolute: left for safe_join to refuse
    } else {
        std::vector<std::string_view> kept;
        std::size_t start = 0;
        while (true) {
            auto slash = name.find('/', start);
            std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
            bool last = slash == std::string_view::npos;
            if (part != "." && !(last && part.empty() && !kept.empty())) kept.push_back(part);
            if (last) break;
            start = slash + 1;
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0) cleaned += '/';
            cleaned += kept[i];
        }
    }
    if (cleaned.empty() || !safe_join(target, cleaned)) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto sep = cleaned.find_first_of("/\\", start);
        parts.emplace_back(cleaned.substr(start, sep == std::string::npos ? sep : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return parts;
}

enum class Found { Missing, Directory, Link, Other };

Found look(int dir, const std::string& name) {
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Found::Missing;
    if (S_ISDIR(info.st_mode)) return Found::Directory;
    if (S_ISLNK(info.st_mode)) return Found::Link;
    return Found::Other;
}

struct DirResult {
    UniqueFd dir;
    Outcome outcome;
};

// Opens the folder `parts[0..count)` below `root` (the folder `base`), one real folder at a time (never
// through a link), creating the missing ones when `guard` is given and recording them there.
DirResult open_folder(int root, const std::filesystem::path& base, const std::vector<std::string>& parts,
                      std::size_t count, ExtractionGuard* guard) {
    const bool create = guard != nullptr;
    UniqueFd current(::dup(root));
    if (current.fd < 0) return {UniqueFd{}, Outcome::fail(system_text(errno))};
    std::filesystem::path at = base;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& part = parts[i];
        at /= part;
        switch (look(current.fd, part)) {
            case Found::Link:
                return {UniqueFd{}, Outcome::skip()};
            case Found::Other:
                return {UniqueFd{}, create ? Outcome::fail(system_text(ENOTDIR)) : Outcome::skip()};
            case Found::Missing:
                if (!create) return {UniqueFd{}, Outcome::skip()};
                if (::mkdirat(current.fd, part.c_str(), 0755) != 0) {
                    if (errno != EEXIST) return {UniqueFd{}, Outcome::fail(system_text(errno))};
                } else {
                    guard->made(at);
                }
                break;
            case Found::Directory:
                break;
        }
        UniqueFd next(::openat(current.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) {
            if (errno == ELOOP) return {UniqueFd{}, Outcome::skip()};
            return {UniqueFd{}, Outcome::fail(system_text(errno))};
        }
        current = std::move(next);
    }
    return {std::move(current), Outcome::ok()};
}

// Makes room for a new file, link or hard link: a folder in the way is an error, anything else goes.
Outcome clear_leaf(int dir, const std::string& name) {
    switch (look(dir, name)) {
        case Found::Directory:
            return Outcome::fail(system_text(EISDIR));
        case Found::Missing:
            return Outcome::ok();
        default:
            if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return Outcome::fail(system_text(errno));
            return Outcome::ok();
    }
}

// A link text that, read from the link's folder `depth` levels below the target, stays inside it:
// relative, climbing only at its start ("../java.base/LICENSE") and never above the target.
bool link_stays_inside(std::string_view text, std::size_t depth) {
    if (text.empty() || text.front() == '/') return false;
    std::size_t climbs = 0;
    bool descended = false;
    std::size_t start = 0;
    while (true) {
        auto slash = text.find('/', start);
        std::string_view part = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part == "..") {
            if (descended || ++climbs > depth) return false;
        } else if (!part.empty() && part != ".") {
            descended = true;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return descended;
}

Outcome write_file(archive* reader, archive_entry* entry, int dir, const std::filesystem::path& path,
                   ExtractionGuard& guard) {
    const std::string name = path.filename().string();
    if (auto cleared = clear_leaf(dir, name); cleared.failure) return cleared;
    UniqueFd file(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) return Outcome::fail(system_text(errno));
    guard.made(path);
    std::uint64_t end = 0;  // the file's length so far: holes of a sparse entry count as written
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        int r = archive_read_data_block(reader, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        // A warning here is damage too (a short read, a bad checksum): the file would be cut or wrong.
        if (r != ARCHIVE_OK) return Outcome::fail(entry_text(entry) + ": " + reader_text(reader));
        if (offset < 0) return Outcome::fail(system_text(EINVAL));
        std::uint64_t block_end = static_cast<std::uint64_t>(offset) + size;
        if (block_end > end) {
            if (auto admitted = guard.admit(block_end - end); !admitted) return Outcome::fail(admitted.error());
            end = block_end;
        }
        const char* data = static_cast<const char*>(block);
        while (size > 0) {
            ssize_t n = ::pwrite(file.fd, data, size, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Outcome::fail(system_text(errno));
            data += n;
            size -= static_cast<size_t>(n);
            offset += n;
        }
    }
    // A sparse file may end in a hole.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
        auto size = static_cast<std::uint64_t>(archive_entry_size(entry));
        if (size > end) {
            if (auto admitted = guard.admit(size - end); !admitted) return Outcome::fail(admitted.error());
        }
        if (::ftruncate(file.fd, archive_entry_size(entry)) != 0) return Outcome::fail(system_text(errno));
    }
    // Executable bits stay (bin/java must run); setuid, setgid and write access for others do not.
    if (::fchmod(file.fd, archive_entry_perm(entry) & 0755) != 0) return Outcome::fail(system_text(errno));
    if (::close(std::exchange(file.fd, -1)) != 0) return Outcome::fail(system_text(errno));
    return Outcome::ok();
}

Outcome extract_entry(archive* reader, archive_entry* entry, const std::filesystem::path& target, int root,
                      ExtractionGuard& guard) {
    auto parts = entry_parts(target, archive_entry_pathname(entry));
    if (!parts) return Outcome::skip();
    const std::string& leaf = parts->back();
    const char* hardlink = archive_entry_hardlink(entry);
    auto type = archive_entry_filetype(entry);
    if (hardlink == nullptr && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
        return Outcome::skip();  // devices, FIFOs and sockets
    }

    auto parent = open_folder(root, target, *parts, parts->size() - 1, &guard);
    if (parent.outcome.skipped || parent.outcome.failure) return parent.outcome;
    int dir = parent.dir.fd;
    std::filesystem::path path = target;
    for (const auto& part : *parts) path /= part;

    if (hardlink != nullptr) {
        // Only to a regular file already inside the target, reached without links.
        auto source = entry_parts(target, hardlink);
        if (!source) return Outcome::skip();
        auto source_dir = open_folder(root, target, *source, source->size() - 1, nullptr);
        if (source_dir.outcome.skipped || source_dir.outcome.failure) return Outcome::skip();
        struct stat info {};
        if (::fstatat(source_dir.dir.fd, source->back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            return Outcome::skip();
        }
        struct stat here {};
        if (::fstatat(dir, leaf.c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0 && here.st_ino == info.st_ino &&
            here.st_dev == info.st_dev) {
            return Outcome::ok();  // already that file
        }
        if (auto cleared = clear_leaf(dir, leaf); cleared.failure) return cleared;
        if (::linkat(source_dir.dir.fd, source->back().c_str(), dir, leaf.c_str(), 0) != 0) {
            return Outcome::fail(system_text(errno));
        }
        guard.made(path);
        return Outcome::ok();
    }

    switch (type) {
        case AE_IFDIR: {
            auto made = open_folder(dir, path.parent_path(), {leaf}, 1, &guard);
            return made.outcome;
        }
        case AE_IFLNK: {
            const char* text = archive_entry_symlink(entry);
            if (text == nullptr || !link_stays_inside(text, parts->size() - 1)) return Outcome::skip();
            if (look(dir, leaf) == Found::Directory) return Outcome::skip();
            if (auto cleared = clear_leaf(dir, leaf); cleared.failure) return cleared;
            if (::symlinkat(text, dir, leaf.c_str()) != 0) return Outcome::fail(system_text(errno));
            guard.made(path);
            return Outcome::ok();
        }
        default:
            return write_file(reader, entry, dir, path, guard);
    }
}

}  // namespace

Status extract_jdk_archive(const std::filesystem::path& archive_path, const std::filesystem::path& target,
                          const ExtractionLimits& limits) {
    const std::string archive_name = utf8_lossy(archive_path.filename().native());
    UniqueFd input(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.fd < 0) return error("Cannot read " + utf8_lossy(archive_path.native()) + ": " + system_text(errno));
    ExtractionGuard guard(limits, archive_file_size(input.fd), archive_name);
    // The reader's own words, naming the archive: a Temurin download for Linux is a ".tar.gz", not a zip.
    auto invalid = [&](archive* reader) { return error("Invalid Java archive " + archive_name + ": " + reader_text(reader)); };

    if (auto made = create_own_folders(target); !made) return made;
    UniqueFd root(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0) return error(system_text(errno));

    std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    if (!reader) return error(system_text(ENOMEM));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_fd(reader.get(), input.fd, 1 << 20) != ARCHIVE_OK) {
        return invalid(reader.get());
    }

    while (true) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // Anything but a clean header (a damaged one the reader would skip, a warning) ends the
        // extraction: a runtime with a file silently missing or cut is worse than none.
        if (r != ARCHIVE_OK) {
            return invalid(reader.get());
        }
        // A tar lists no entries up front: they are counted as they come.
        if (auto admitted = guard.admit_entries(); !admitted) {
            guard.discard();
            return error(admitted.error());
        }
        Outcome outcome = extract_entry(reader.get(), entry, target, root.fd, guard);
        if (outcome.failure) {
            if (guard.refused()) guard.discard();
            return error(*outcome.failure);
        }
    }
    return ok_status();
}

}  // namespace vorn
