/*
 * Wraps libzip for reading archives through a descriptor from OutsideFile, so files that are not
 * regular are turned away before libzip sees them. Entries are opened through OpenEntry, which
 * closes them on every exit path. read_all and copy_to both read in 64 KiB pieces, count each
 * piece against an ExtractionGuard, compare the total with the size the archive declares, and
 * close the entry explicitly before reporting success.
 */
#include "modpacks/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/outside_file.h"

namespace vorn {
namespace {

// Turns a libzip error code into libzip's message through a temporary zip_error_t, released before
// returning.
std::string zip_code_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Size of the read buffer that read_all and copy_to each keep on the stack.
constexpr std::size_t kPiece = 64 * 1024;

struct OpenEntry {
    // Owns one open entry. The destructor closes it unless close() already has, since close()
    // swaps the pointer for null first.
    explicit OpenEntry(zip_file_t* f) : file(f) {}
    ~OpenEntry() {
        if (file != nullptr) zip_fclose(file);
    }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    // Reads the entry's own error state; it is used after zip_fread reports a failure.
    std::string error_text() const { return zip_error_strerror(zip_file_get_error(file)); }
    // Closes the entry; the reader's text when closing reports a fault reading it missed.
    Status close() {
        int code = zip_fclose(std::exchange(file, nullptr));
        if (code != 0) return error(zip_code_text(code));
        return ok_status();
    }
    zip_file_t* file;
};

// The size the archive declares for the entry, when it declares one.
std::optional<std::uint64_t> declared_size(zip_t* archive, std::uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // When the stat fails or carries no size, nothing is returned and the size checks that follow
    // are skipped.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
    return stat.size;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::open(const std::filesystem::path& path, ZipOpenError& error) {
    // A pipe or device picked as the archive is refused at once instead of blocking the import.
    auto file = OutsideFile::open(path);
    if (!file) {
        error = {true, file.error()};
        return nullptr;
    }
    // From here the descriptor belongs to libzip on success, or to the failure branch below.
    int fd = file->release();
    int code = 0;
    zip_t* archive = zip_fdopen(fd, 0, &code);
    if (archive == nullptr) {
        ::close(fd);  // zip_fdopen keeps the descriptor only on success
        error = {false, zip_code_text(code)};
        return nullptr;
    }
    return std::unique_ptr<ZipReader>(new ZipReader(archive));
}

ZipReader::~ZipReader() {
    // zip_discard closes the archive, and the descriptor it was opened from, without writing
    // anything back.
    zip_discard(archive_);
}

std::uint64_t ZipReader::size() const {
    auto n = zip_get_num_entries(archive_, 0);
    // A negative count (libzip's error value) is read as an empty archive.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::string ZipReader::name(std::uint64_t index) const {
    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
    // An entry whose name libzip cannot give comes back as an empty string.
    return name == nullptr ? std::string() : std::string(name);
}

std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
    std::string key(name);
    // The copy gives the C call a null-terminated name.
    auto index = zip_name_locate(archive_, key.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

bool ZipReader::is_special(std::uint64_t index) const {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) != 0) return false;
    // The Unix mode is read from the high 16 bits only for entries made on Unix; entries from
    // other systems are never special.
    if (opsys != ZIP_OPSYS_UNIX) return false;
    auto type = (attributes >> 16) & S_IFMT;
    // A symlink stored with mode 0120777 yields S_IFLNK and is special; an entry that records no
    // type (0) is not.
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

Status ZipReader::check_open(std::uint64_t index) {
    OpenEntry entry(zip_fopen_index(archive_, index, 0));
    if (entry.file == nullptr) return error(zip_error_strerror(zip_get_error(archive_)));
    return ok_status();
}

Result<std::string> ZipReader::read_all(std::uint64_t index, std::uint64_t limit, bool& too_large) {
    too_large = false;
    const auto declared = declared_size(archive_, index);
    // The declared size is checked before the entry is opened. With a 1 MiB limit, an entry
    // declaring 2 MiB is too large without a byte read.
    if (declared && *declared > limit) {
        too_large = true;
        return error("too large");
    }
    OpenEntry entry(zip_fopen_index(archive_, index, 0));
    if (entry.file == nullptr) return error(zip_error_strerror(zip_get_error(archive_)));
    // The guard counts the bytes the entry actually yields, which still holds when the declared
    // size is missing or wrong.
    ExtractionGuard guard(ExtractionLimits{limit, 0, 0}, 0);
    std::string text;
    char buffer[kPiece];
    for (;;) {
        auto n = zip_fread(entry.file, buffer, sizeof buffer);
        if (n < 0) return error(entry.error_text());
        if (n == 0) break;
        if (!guard.admit(static_cast<std::uint64_t>(n))) {
            too_large = true;
            return error("too large");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // A length other than the declared one is reported as libzip's inconsistency error.
    if (declared && text.size() != *declared) return error(zip_code_text(ZIP_ER_INCONS));
    // The entry must also close cleanly before its text is returned, so a damaged entry never
    // yields content.
    if (auto closed = entry.close(); !closed) return error(closed.error());
    return text;
}

Status ZipReader::copy_to(std::uint64_t index, const std::filesystem::path& target, ExtractionGuard& guard) {
    const auto declared = declared_size(archive_, index);
    OpenEntry entry(zip_fopen_index(archive_, index, 0));
    if (entry.file == nullptr) return error(zip_error_strerror(zip_get_error(archive_)));
    // O_NOFOLLOW refuses a link already at the target, and O_TRUNC empties any earlier file there.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return error(std::strerror(errno));
    // The file is reported to the guard as soon as it exists, before any bytes arrive, so it is
    // known to the guard even when the copy fails.
    guard.made(target);
    char buffer[kPiece];
    std::string failure;
    std::uint64_t copied = 0;
    for (;;) {
        auto n = zip_fread(entry.file, buffer, sizeof buffer);
        if (n < 0) {
            failure = entry.error_text();
            break;
        }
        if (n == 0) {
            // An entry that ends before (or runs past) its declared size is damaged, whatever its CRC says.
            if (declared && copied != *declared) failure = zip_code_text(ZIP_ER_INCONS);
            if (auto closed = entry.close(); !closed && failure.empty()) failure = closed.error();
            break;
        }
        // Bytes are counted as read, before the guard's check, so `copied` matches what the entry
        // yielded.
        copied += static_cast<std::uint64_t>(n);
        if (auto admitted = guard.admit(static_cast<std::uint64_t>(n)); !admitted) {
            failure = admitted.error();
            break;
        }
        std::string_view rest(buffer, static_cast<std::size_t>(n));
        // write may accept only part of the piece, so the loop keeps writing the rest; an
        // interrupted call (EINTR) is retried.
        while (!rest.empty() && failure.empty()) {
            auto written = ::write(fd, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0)
                failure = std::strerror(errno);
            else
                rest.remove_prefix(static_cast<std::size_t>(written));
        }
        if (!failure.empty()) break;
    }
    // The descriptor is always closed. Its error is kept only when nothing failed earlier, so the
    // first failure is the one returned.
    if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
    if (!failure.empty()) return error(failure);
    return ok_status();
}

}  // namespace vorn
