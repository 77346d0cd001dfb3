#pragma once
// The one rule for everything the launcher unpacks from an archive (modpack overrides, JDK archives,
// native libraries, an index read into memory): a ceiling on what one extraction writes and a limit on
// how far it may inflate beyond the archive's own size. Bytes are counted as they are written, never
// taken from the sizes an archive declares.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace vorn {

struct ExtractionLimits {
    std::uint64_t max_bytes = 0;    // the most one extraction may write
    std::uint64_t ratio_floor = 0;  // below this much written the ratio is not looked at
    std::uint64_t max_ratio = 0;    // bytes written per byte of archive; zero: no ratio check
};

inline constexpr std::uint64_t kMiB = 1024 * 1024;
// Above 64 MiB nothing real inflates to 50 times its archive: jars, native libraries and JDK modules
// barely compress, and a pack's text files are a small part of it. Deflate reaches about 1000:1.
inline constexpr std::uint64_t kExtractionRatioFloor = 64 * kMiB;
inline constexpr std::uint64_t kExtractionMaxRatio = 50;
// A Temurin JDK unpacks to 200-400 MiB.
inline constexpr ExtractionLimits kJdkExtraction{2048 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio};
// A modpack's overrides: configuration, resource packs, now and then a world or some jars.
inline constexpr ExtractionLimits kModpackExtraction{4096 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio};
// The native libraries of one library archive: a few MiB.
inline constexpr ExtractionLimits kNativesExtraction{256 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio};

class ExtractionGuard {
  public:
    ExtractionGuard(const ExtractionLimits& limits, std::uint64_t archive_bytes);

    // Counts `bytes` that are about to be written. The refusal text when they would take the extraction
    // past a limit: "Archive refused: it unpacks to more than {n} MB" or "... more than {r} times its size".
    Status admit(std::uint64_t bytes);
    std::uint64_t written() const { return written_; }
    // Whether admit() has refused: the extraction is to be undone with discard().
    bool refused() const { return refused_; }

    // A file, link or folder this extraction writes (recorded before anything is written into it).
    void made(std::filesystem::path path);
    // The folders of `folder` up to `base` that do not exist yet, created and recorded; the system's text
    // when one cannot be made.
    Status make_folders(const std::filesystem::path& base, const std::filesystem::path& folder);
    // Removes what was recorded, newest first; folders only when empty. Nothing else is touched.
    void discard();

  private:
    ExtractionLimits limits_;
    std::uint64_t archive_bytes_;
    std::uint64_t written_ = 0;
    bool refused_ = false;
    std::vector<std::filesystem::path> made_;
};

// The size of an open archive file (0 when it cannot be read).
std::uint64_t archive_file_size(int fd);

}  // namespace vorn
