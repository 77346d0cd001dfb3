#pragma once
// Reading zip archives from outside (modpacks): entry names, types, bounded reads and streamed copies.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/extraction_guard.h"

struct zip;

namespace vorn {

struct ZipOpenError {
    bool io = false;  // the file itself could not be opened (else it is no readable zip archive)
    std::string message;
};

class ZipReader {
  public:
    // Nothing when the file cannot be opened or read as a zip archive; `error` then says why. Anything but a
    // regular file (a pipe, a device, a folder) is refused at once: "<name> is not a regular file".
    static std::unique_ptr<ZipReader> open(const std::filesystem::path& path, ZipOpenError& error);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::uint64_t size() const;
    // The entry's name as UTF-8 (names not marked as UTF-8 are read as the zip format's legacy code page
    // unless they already are valid UTF-8).
    std::string name(std::uint64_t index) const;
    // The entry with exactly this name.
    std::optional<std::uint64_t> find(std::string_view name) const;
    // A link, a device, a pipe or any other type that is neither a regular file nor a folder.
    bool is_special(std::uint64_t index) const;
    // Opens the entry and closes it again; the reader's text when it cannot be opened.
    Status check_open(std::uint64_t index);

    // The whole entry, read in pieces. `too_large` is set (and an error returned) when the entry declares
    // or yields more than `limit` bytes; no buffer is sized from the declared size. A damaged entry (CRC,
    // a size other than declared) gives the reader's text.
    Result<std::string> read_all(std::uint64_t index, std::uint64_t limit, bool& too_large);
    // Streams the entry into `target`, created or truncated (never through a link), counting every piece
    // with `guard` before it is written. File errors give the system's text, archive errors the reader's,
    // a limit passed the guard's. An entry that yields more or fewer bytes than it declares, or whose CRC
    // does not match, is an error too (the reader's text), never a short file taken for whole.
    Status copy_to(std::uint64_t index, const std::filesystem::path& target, ExtractionGuard& guard);

  private:
    explicit ZipReader(struct zip* archive) : archive_(archive) {}
    struct zip* archive_;
};

}  // namespace vorn
