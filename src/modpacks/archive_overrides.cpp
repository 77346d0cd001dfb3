/*
 * Walks a ZipReader's entries once and writes those under the given prefixes beneath a folder. An
 * ExtractionGuard counts the entries, the folders made and the bytes written against the limits.
 * Folder entries are passed over, and special entries or paths that safe_join refuses go into
 * `skipped`. Reader, file system and guard failures end the pass with an error.
 */
#include "modpacks/archive_overrides.h"

#include <algorithm>

#include "base/utf8.h"
#include "lib/safe_path.h"

namespace vorn {
namespace {

// An entry's name as a message shows it: valid text, and never a whole 64 KiB of it.
std::string shown(std::string_view name) {
    return clip_for_message(utf8_lossy(name));
}

}  // namespace

bool is_folder_entry(std::string_view name) {
    // The raw name is tested, so either separator counts. An empty name is not a folder.
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::string portable_entry_name(std::string_view name) {
    std::string portable(name);
    std::replace(portable.begin(), portable.end(), '\\', '/');
    return portable;
}

Result<OverridesWritten> extract_overrides(ZipReader& archive, const std::vector<std::string>& prefixes,
                                           const std::filesystem::path& folder, std::uint64_t archive_bytes,
                                           const ExtractionLimits& limits) {
    ExtractionGuard guard(limits, archive_bytes);
    // The central directory lists every entry: an archive of too many is refused before anything is made.
    if (auto admitted = guard.admit_entries(archive.size()); !admitted) return error(admitted.error());
    OverridesWritten written;
    for (std::uint64_t i = 0; i < archive.size(); ++i) {
        const std::string name = archive.name(i);
        // check_open runs on every entry before any prefix test. An entry that cannot be opened
        // therefore ends the extraction even when it lies outside every prefix.
        if (auto opened = archive.check_open(i); !opened) return error(shown(name) + ": " + opened.error());
        // Archives made on Windows may separate with "\", the prefix included.
        const std::string portable = portable_entry_name(name);
        std::string_view rest;
        bool matched = false;
        for (const auto& prefix : prefixes) {
            // Example: prefix "overrides/" and entry "overrides\config\a.txt" give the portable
            // name "overrides/config/a.txt" and rest "config/a.txt".
            if (portable.starts_with(prefix)) {
                rest = std::string_view(portable).substr(prefix.size());
                matched = true;
                break;
            }
        }
        // The prefix entry itself, such as "overrides/", leaves rest empty and is passed over. The
        // folder test on the raw name gives the same answer as on the portable one, since only the
        // separator character differs.
        if (!matched || rest.empty() || is_folder_entry(name)) continue;
        if (archive.is_special(i)) {
            written.skipped.push_back("Skipped " + shown(name) +
                                      ": links and special files are not unpacked");
            continue;
        }
        // rest still holds "/" separators here. safe_join decides whether the path stays inside
        // folder.
        auto target = safe_join(folder, rest);
        if (!target) {
            written.skipped.push_back("Skipped " + shown(name) + ": its path is not allowed");
            continue;
        }
        // Parent folders are made through the guard, so their creation counts against the limits
        // too.
        if (auto made = guard.make_folders(folder, target->parent_path()); !made)
            return error(shown(name) + ": " + made.error());
        if (auto copied = archive.copy_to(i, *target, guard); !copied) {
            // When the guard itself refused, its text already says so and is passed on without the
            // entry name.
            if (guard.refused()) return error(copied.error());
            return error(shown(name) + ": " + copied.error());
        }
        ++written.files;
    }
    return written;
}

}  // namespace vorn
