#pragma once
// Copying an archive's override entries into an instance folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "lib/extraction_guard.h"
#include "modpacks/zip_reader.h"

namespace vorn {

// One pass over every entry in archive order. An entry is written when its name starts with one of
// `prefixes` (the first that matches) followed by a relative path; folders, paths with ".." anywhere,
// paths the safe join refuses and links or other special entries are skipped without a word. A later
// entry for the same path overwrites an earlier one. Answers the number of files written, or the first
// error (the archive reader's text for an entry that cannot be opened, else the file system's). What is
// written counts against `limits` for an archive file of `archive_bytes`; past them the extraction stops
// with the guard's text and every file and folder it made is removed again.
Result<std::uint64_t> extract_overrides(ZipReader& archive, const std::vector<std::string>& prefixes,
                                        const std::filesystem::path& folder, std::uint64_t archive_bytes,
                                        const ExtractionLimits& limits = kModpackExtraction);

// True when `name` names a folder entry (it ends with "/" or "\").
bool is_folder_entry(std::string_view name);

}  // namespace vorn
