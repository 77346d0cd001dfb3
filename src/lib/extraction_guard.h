#pragma once
// The one rule for everything the launcher unpacks from an archive (modpack overrides, JDK archives,
// native libraries, an index read into memory): a ceiling on what one extraction writes, a limit on
// how far it may inflate beyond the archive's own size, and a ceiling on how many entries it holds (a
// million empty files cost no bytes, but they cost the disk and the player's time all the same). Bytes
// are counted as they are written, never taken from the sizes an archive declares.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorn {

struct ExtractionLimits {
    std::uint64_t max_bytes = 0;    // the most one extraction may write
    std::uint64_t ratio_floor = 0;  // below this much written the ratio is not looked at
    std::uint64_t max_ratio = 0;    // bytes written per byte of archive; zero: no ratio check
    std::uint64_t max_entries = 0;  // entries one archive may hold; zero: no entry check
};

inline constexpr std::uint64_t kMiB = 1024 * 1024;
// Above 64 MiB nothing real inflates to 50 times its archive: jars, native libraries and JDK modules
// barely compress, and a pack's text files are a small part of it. Deflate reaches about 1000:1.
inline constexpr std::uint64_t kExtractionRatioFloor = 64 * kMiB;
inline constexpr std::uint64_t kExtractionMaxRatio = 50;
// A Temurin JDK unpacks to 200-400 MiB in fewer than a thousand entries (its "legal" notices are most);
// it comes checked against the published digest, so its entry ceiling is only a backstop.
inline constexpr ExtractionLimits kJdkExtraction{2048 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio,
                                                 100'000};
// A modpack's overrides: configuration, resource packs, now and then a world or some jars. The largest
// packs carry a few thousand configuration and script files, and with an unpacked world or resource
// pack some ten thousand entries at most; 50,000 leaves room for any of them.
inline constexpr ExtractionLimits kModpackExtraction{4096 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio,
                                                     50'000};
// The native libraries of one library archive: a few MiB in a few dozen entries.
inline constexpr ExtractionLimits kNativesExtraction{256 * kMiB, kExtractionRatioFloor, kExtractionMaxRatio,
                                                     10'000};

class ExtractionGuard {
  public:
    // `archive_name`, when given, names the archive in the refusal texts ("Archive {name} refused: ..."),
    // for an archive the player did not pick himself (a download, a library of the game).
    ExtractionGuard(const ExtractionLimits& limits, std::uint64_t archive_bytes, std::string archive_name = {});

    // Counts `bytes` that are about to be written. The refusal text when they would take the extraction
    // past a limit: "Archive refused: it unpacks to more than {n} MB" or "... more than {r} times its size".
    Status admit(std::uint64_t bytes);
    std::uint64_t written() const { return written_; }
    // Counts `count` entries of the archive (all at once when the archive lists them up front, else one
    // at a time as they are read). The refusal text past the ceiling: "Archive refused: it holds more
    // than {n} entries".
    Status admit_entries(std::uint64_t count = 1);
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
    Status refuse(const std::string& reason);

    ExtractionLimits limits_;
    std::string archive_name_;
    std::uint64_t archive_bytes_;
    std::uint64_t written_ = 0;
    std::uint64_t entries_ = 0;
    bool refused_ = false;
    std::vector<std::filesystem::path> made_;
};

// The size of an open archive file (0 when it cannot be read).
std::uint64_t archive_file_size(int fd);

}  // namespace vorn
