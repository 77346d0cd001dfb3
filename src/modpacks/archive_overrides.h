#pragma once
// Copying an archive's override entries into an instance folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "modpacks/zip_reader.h"

namespace vorn {

// One pass over every entry in archive order. An entry is written when its name starts with one of
// `prefixes` (the first that matches) followed by a relative path; folders, paths with ".." anywhere,
// paths the safe join refuses and links or other special entries are skipped without a word. A later
// entry for the same path overwrites an earlier one. Answers the number of files written, or the first
// error (the archive reader's text for an entry that cannot be opened, else the file system's).
Result<std::uint64_t> extract_overrides(ZipReader& archive, const std::vector<std::string>& prefixes,
                                        const std::filesystem::path& folder);

// True when `name` names a folder entry (it ends with "/" or "\").
bool is_folder_entry(std::string_view name);

}  // namespace vorn
