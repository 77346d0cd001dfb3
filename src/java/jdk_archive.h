#pragma once
// Unpacking a downloaded JDK archive (tar.gz) into a folder of ours.
#include <filesystem>

#include "base/result.h"
#include "lib/extraction_guard.h"

namespace vorn {

// Places every entry under `target` by its own relative path. Names that are not a safe relative path
// are skipped, nothing is written through a symbolic link, a link is made only when it stays inside
// `target`, and devices, FIFOs and sockets are skipped. Files get their mode masked with 0755; owners
// and times are not restored. Existing files are replaced. Errors: "Invalid Java archive {file name}:
// {reader text}" when the file is no such archive or a header is damaged (one the reader would skip, or
// any warning); for an entry whose data does not read cleanly "{entry}: {reader text}"; else the file
// system's own text; what was written
// before a failure stays, except when the archive unpacks past `limits`: then the guard's text is the
// error and everything this extraction made is removed again.
Status extract_jdk_archive(const std::filesystem::path& archive, const std::filesystem::path& target,
                           const ExtractionLimits& limits = kJdkExtraction);

}  // namespace vorn
