#include "modpacks/archive_overrides.h"

#include "lib/safe_path.h"

namespace vorn {

bool is_folder_entry(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

Result<std::uint64_t> extract_overrides(ZipReader& archive, const std::vector<std::string>& prefixes,
                                        const std::filesystem::path& folder, std::uint64_t archive_bytes,
                                        const ExtractionLimits& limits) {
    ExtractionGuard guard(limits, archive_bytes);
    std::uint64_t written = 0;
    for (std::uint64_t i = 0; i < archive.size(); ++i) {
        if (auto opened = archive.check_open(i); !opened) return error(opened.error());
        std::string name = archive.name(i);
        std::string_view rest;
        bool matched = false;
        for (const auto& prefix : prefixes) {
            if (name.starts_with(prefix)) {
                rest = std::string_view(name).substr(prefix.size());
                matched = true;
                break;
            }
        }
        if (!matched || rest.empty() || is_folder_entry(name)) continue;
        if (rest.find("..") != std::string_view::npos) continue;
        if (archive.is_special(i)) continue;
        auto target = safe_join(folder, rest);
        if (!target) continue;
        if (auto made = guard.make_folders(folder, target->parent_path()); !made) return error(made.error());
        if (auto copied = archive.copy_to(i, *target, guard); !copied) {
            if (guard.refused()) guard.discard();
            return error(copied.error());
        }
        ++written;
    }
    return written;
}

}  // namespace vorn
