#pragma once
// Copying an archive's override entries into an instance folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/extraction_guard.h"
#include "modpacks/zip_reader.h"

namespace vorn {

struct OverridesWritten {
    std::uint64_t files = 0;
    std::vector<std::string> skipped;  // one text for each entry left out, naming it
};

// One pass over every entry in archive order. An entry is written when its name, read with "/" and "\"
// both as separators, starts with one of `prefixes` (the first that matches; written with "/")
// followed by a relative path. Folder entries are passed over; an entry whose path the safe join
// refuses (".." or "." parts, absolute, drive or device names...) and links or other special entries
// are left out, each with a text in `skipped`. A later entry for the same path overwrites an earlier
// one. Answers what was written, or the first error naming the entry: "{name}: {text}", with the
// archive reader's text for an entry that cannot be opened or read (a CRC error, a truncated entry),
// else the file system's. The archive and what is written count against `limits` for an archive file
// of `archive_bytes`; past them the extraction stops with the guard's text ("Archive refused: ...").
// The caller removes the folder it extracted into on any error.
Result<OverridesWritten> extract_overrides(ZipReader& archive, const std::vector<std::string>& prefixes,
                                           const std::filesystem::path& folder, std::uint64_t archive_bytes,
                                           const ExtractionLimits& limits = kModpackExtraction);

// True when `name` names a folder entry (it ends with "/" or "\").
bool is_folder_entry(std::string_view name);

// An archive entry's name with every "\" taken as the separator "/".
std::string portable_entry_name(std::string_view name);

}  // namespace vorn
