/*
 * Picks the importer for a chosen archive path and runs it with settings copied once under the
 * lock. Only a successful import is appended and saved to the instance list.
 */
#include "modpacks/archive_import_command.h"

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/data_dirs.h"
#include "lib/page_paths.h"
#include "lib/text_case.h"
#include "modpacks/curseforge_import.h"
#include "modpacks/import_common.h"
#include "modpacks/mrpack_format.h"
#include "modpacks/mrpack_import.h"
#include "modpacks/zip_reader.h"

namespace vorn {

bool is_mrpack_archive(const std::filesystem::path& path) {
    // The suffix test runs on a lower-cased copy of the path text, so "Pack.MRPACK" matches. The
    // archive is opened and searched for the index entry only when the suffix test fails.
    if (unicode_lower(path_text_lossy(path)).ends_with(".mrpack")) return true;
    ZipOpenError ignored;
    auto zip = ZipReader::open(path, ignored);
    return zip && zip->find(kMrpackIndexName).has_value();
}

Result<ImportResult> import_modpack_archive(AppState& state, std::string file_path) {
    auto checked = read_page_path("modpack archive", file_path, PagePath::chosen);
    if (!checked) return error(checked.error());
    std::string api_key;
    std::uint32_t default_ram_mb = 0;
    {
        // The settings lock is held only while the key and the RAM default are copied. It is
        // released before any disk or network work starts.
        auto settings = state.settings.lock();
        api_key = settings->curseforge_api_key;
        default_ram_mb = settings->default_ram_mb;
    }
    const std::filesystem::path& path = *checked;
    auto result = is_mrpack_archive(path)
                      ? import_mrpack(state, path, default_ram_mb)
                      : import_curseforge_zip(state, path, std::string(trim_unicode_whitespace(api_key)),
                                              default_ram_mb);
    if (!result) return result;
    // A failure to save the new instance returns that error instead of the import result.
    if (auto saved = record_new_instance(state, result->instance); !saved) return error(saved.error());
    return result;
}

}  // namespace vorn
