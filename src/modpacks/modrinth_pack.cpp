/*
 * Installs a Modrinth modpack as a new instance. It reads the default memory under the settings
 * lock, fetches the project's title, icon and description, takes the first version the lookup
 * returns and that version's primary file, and downloads it with its hashes checked into a work
 * folder under the data root. import_mrpack builds the instance from that archive, with the
 * project's details as options, and record_new_instance then adds it to the list. Progress goes
 * out at 5 and 12 percent under one job id; any failure ends the command with its error.
 */
#include "modpacks/modrinth_pack.h"

#include <filesystem>

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "model/ids.h"
#include "modpacks/import_common.h"
#include "modpacks/import_progress.h"
#include "modpacks/modrinth_api.h"
#include "modpacks/modrinth_versions.h"
#include "modpacks/mrpack_import.h"
#include "net/url.h"
#include "net/verified_download.h"
#include "platform/work_folder.h"

namespace vorn {

namespace {

constexpr std::string_view kSource = "modrinth";
// The same prefix is used to clear abandoned folders and to create the new one, so leftovers from
// an interrupted install are found by the next.
constexpr std::string_view kDownloadPrefix = ".modrinth-pack.download-";

}  // namespace

Result<ImportResult> modrinth_install_pack(AppState& state, std::string project_id) {
    std::uint32_t default_ram_mb = 0;
    {
        auto settings = state.settings.lock();
        default_ram_mb = settings->default_ram_mb;
    }
    const auto job_id = new_import_job_id(state.uuids());
    emit_import_progress(state, job_id, kSource, "Fetching", 5, "Fetching Modrinth modpack metadata...");

    const auto api_root = modrinth_api_root(state.endpoints());
    auto project = modrinth_get(*state.http, api_root + "/project/" + percent_encode(project_id));
    if (!project.body) return error(project.body.error());
    const auto title = json_string_or(*project.body, "title", project_id);
    const auto icon = json_string_or(*project.body, "icon_url", "");
    const auto description = json_string_or(*project.body, "description", "");

    // Only the first version the lookup returns is used; no other is tried when it has no usable
    // file.
    auto versions = find_modrinth_versions(*state.http, api_root, project_id, "all", "", true);
    if (!versions) return error(versions.error());
    if (versions->empty()) return error("No downloadable modpack version found for " + title);
    auto file = primary_file(versions->front());
    if (!file) return error("Modpack version has no .mrpack file");
    const auto* url = json_string_member(*file, "url");
    if (url == nullptr) return error("Missing .mrpack URL");

    emit_import_progress(state, job_id, kSource, "Downloading", 12, "Downloading " + title + ".mrpack...");
    // The download lives in a work folder of the data root, removed on every way out; one that an
    // interrupted installation left is removed by the next.
    remove_abandoned_work_folders(state.dirs.root, kDownloadPrefix);
    auto folder = WorkFolder::create(state.dirs.root, kDownloadPrefix);
    if (!folder) return error(folder.error());
    // Only the job id's first eight characters name the file: an id starting "abcd1234" gives
    // "vorn-pack-abcd1234.mrpack".
    const auto archive = folder->path() / ("vorn-pack-" + job_id.substr(0, 8) + ".mrpack");
    // No download options are passed here, unlike content installs, which pass their context's
    // options.
    auto downloaded = download_verified(*state.http, *url, archive, version_file_hash(*file, "sha1"),
                                        version_file_hash(*file, "sha512"));
    if (!downloaded) return error(downloaded.error());

    MrpackImportOptions options;
    options.icon = icon;
    options.source_id = project_id;
    options.summary = description;
    // An index without a usable name would otherwise name the instance after the temporary file.
    options.fallback_name = title;
    // The archive is read while the work folder still exists; it is removed when `folder` goes out
    // of scope.
    auto imported = import_mrpack(state, archive, default_ram_mb, options);
    if (!imported) return error(imported.error());

    // The instance is recorded only after a successful import; if recording fails, the command
    // returns that error.
    auto appended = record_new_instance(state, imported->instance);
    if (!appended) return error(appended.error());
    return imported;
}

}  // namespace vorn
