/*
 * Builds a new instance from a modpack archive. It reads and parses the index entry, picks a name
 * and loader, unpacks the override folders into a work folder, downloads the index's listed files
 * into it in parallel, then fills in the instance and moves the folder into place. Files the index
 * marks unsupported on the client, paths that cannot be placed safely and entries without a
 * download are dropped before any download starts. Failed or unverifiable downloads become
 * warnings rather than failing the import. Progress goes out under one job id at 10, 22, 25 to 97
 * and 100 percent.
 */
#include "modpacks/mrpack_import.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/safe_path.h"
#include "lib/text_case.h"
#include "model/ids.h"
#include "modpacks/archive_overrides.h"
#include "modpacks/bounded_tasks.h"
#include "modpacks/import_common.h"
#include "modpacks/import_progress.h"
#include "modpacks/mrpack_format.h"
#include "modpacks/zip_reader.h"
#include "net/verified_download.h"

namespace vorn {
namespace {

constexpr std::string_view kSource = "modrinth";
// At most this many download tasks run at once through run_bounded.
constexpr std::size_t kDownloadsInFlight = 10;

struct PackFile {
    std::string path;  // as the index gives it
    // Where the file is written: the index path joined under the work folder by safe_join.
    std::filesystem::path target;
    std::string url;
    // Either digest may be absent; a file with neither is reported as a warning and not fetched.
    std::optional<std::string> sha1;
    std::optional<std::string> sha512;
};

// Whitespace-only text counts as absent, so a name of "   " falls through to the next choice.
bool has_text(const std::optional<std::string>& text) {
    return text && !trim_unicode_whitespace(*text).empty();
}

// Turns the index's "files" array into download jobs in the array's order; a missing or non-array
// list gives none.
std::vector<PackFile> kept_files(const nlohmann::json& index, const std::filesystem::path& folder) {
    std::vector<PackFile> files;
    auto list = index.is_object() ? index.find("files") : index.end();
    if (!index.is_object() || list == index.end() || !list->is_array()) return files;
    for (const auto& element : *list) {
        if (json_string_at(element, "/env/client") == "unsupported") continue;
        auto path = json_string_at(element, "/path");
        // The ".." test looks at the raw text, so any path holding two dots in a row, such as
        // "a..b", is dropped too.
        if (!path || path->find("..") != std::string::npos) continue;
        const nlohmann::json* downloads = nullptr;
        if (element.is_object()) {
            auto found = element.find("downloads");
            if (found != element.end()) downloads = &*found;
        }
        auto url = first_string_in_array(downloads);
        if (!url) continue;
        // Absolute, drive, device and other refused forms are skipped like "..".
        auto target = safe_join(folder, *path);
        if (!target) continue;
        files.push_back({*path, std::move(*target), std::move(*url), json_string_at(element, "/hashes/sha1"),
                         json_string_at(element, "/hashes/sha512")});
    }
    return files;
}

}  // namespace

Result<ImportResult> import_mrpack(AppState& state, const std::filesystem::path& archive,
                                   std::uint32_t default_ram_mb, const MrpackImportOptions& options) {
    struct stat info;
    // An archive that cannot be reached fails before any progress event. `info` receives the
    // file's stat, whose size is later passed along with the override limits.
    if (auto unreachable = unreachable_archive(archive, "Modpack file not found", info)) return error(*unreachable);

    const std::string job_id = new_import_job_id(state.uuids());
    emit_import_progress(state, job_id, kSource, "Parsing", 10, "Reading modrinth.index.json...");

    ZipOpenError open_error;
    auto zip = ZipReader::open(archive, open_error);
    if (!zip) {
        // Only a file that could not be opened keeps the bare system text; every other failure is
        // reported as a damaged archive.
        if (open_error.io) return error(open_error.message);
        return error("Invalid .mrpack archive: " + open_error.message);
    }
    auto index_entry = zip->find(kMrpackIndexName);
    // The index must both exist and open; either failure gives the same "missing" message.
    if (!index_entry || !zip->check_open(*index_entry)) {
        return error("Not a valid .mrpack: missing modrinth.index.json");
    }
    bool too_large = false;
    // Reading stops past kMaxMetadataBytes, so an oversized index is refused without being held
    // whole.
    auto bytes = zip->read_all(*index_entry, kMaxMetadataBytes, too_large);
    if (too_large) return error("Invalid .mrpack archive: modrinth.index.json is too large");
    if (!bytes) return error(bytes.error());
    auto parsed = parse_json_bytes(*bytes, std::string(kMrpackIndexName) + " in " + utf8_lossy(archive.filename().native()));
    if (!parsed) return error(parsed.error());
    const nlohmann::json& index = *parsed;

    std::optional<std::string> index_name;
    // Name choice: the index's "name" when it has visible text, else the caller's fallback_name,
    // else default_mrpack_name falls back to the archive stem. For example, an index name of ""
    // and no fallback on "Cool.mrpack" gives "Cool".
    if (auto name = json_string_at(index, "/name"); has_text(name)) {
        index_name = std::move(name);
    } else if (has_text(options.fallback_name)) {
        index_name = options.fallback_name;
    }
    const std::string name = default_mrpack_name(index_name, archive);
    // With no "dependencies" in the index this null value is read instead, so mrpack_loader gives
    // ("vanilla", "") and mrpack_game_version its default.
    const nlohmann::json no_dependencies;
    const nlohmann::json* dependencies = &no_dependencies;
    if (index.is_object()) {
        if (auto found = index.find("dependencies"); found != index.end()) dependencies = &*found;
    }
    auto [loader, loader_version] = mrpack_loader(*dependencies);

    Instance instance = new_imported_instance(state, default_ram_mb);
    instance.name = name;
    // The new folder is built under a work name and put in place only when complete; on any failure
    // the work folder, and all that went into it, is removed.
    auto work = make_import_work_folder(state.dirs);
    if (!work) return error(work.error());
    const auto folder = work->path();

    emit_import_progress(state, job_id, kSource, "Extracting", 22, "Extracting modpack overrides...");
    // Both override folders are unpacked straight into the work folder before any download, under
    // the caller's limits.
    auto overrides = extract_overrides(*zip, {"overrides/", "client-overrides/"}, folder,
                                       static_cast<std::uint64_t>(info.st_size), options.overrides_limits);
    if (!overrides) return error(overrides.error());

    const auto files = kept_files(index, folder);
    // A list with no files still divides by 1, so the progress formula never divides by zero.
    const std::uint64_t total = files.empty() ? 1 : files.size();
    // The download tasks run on several threads; this mutex guards `warnings`, `ended` and the
    // progress events they send.
    std::mutex progress_mutex;
    std::uint64_t ended = 0;
    // Warnings start with the override entries extract_overrides skipped; download failures are
    // appended after them.
    std::vector<std::string> warnings = std::move(overrides->skipped);
    run_bounded(files.size(), kDownloadsInFlight, [&](std::size_t i) {
        const auto& file = files[i];
        Status outcome = ok_status();
        bool has_sha1 = file.sha1 && !file.sha1->empty();
        bool has_sha512 = file.sha512 && !file.sha512->empty();
        if (!has_sha1 && !has_sha512) {
            // Mods are code the game runs: nothing unverified is fetched.
            outcome = error("No SHA-1 or SHA-512 digest given");
        } else {
            outcome = download_verified(*state.http, file.url, file.target, file.sha1, file.sha512);
        }
        std::lock_guard lock(progress_mutex);
        // A failure is recorded as "<index path>: <reason>" and the import carries on with the
        // other files.
        if (!outcome) warnings.push_back(file.path + ": " + outcome.error());
        // `ended` counts every finished attempt, failed ones included; it is also the file count
        // in the summary and in the result.
        ++ended;
        // Downloads fill 25 to 97 percent. With 40 files, the tenth to end gives 25 + 720 / 40 =
        // 43.
        auto progress = static_cast<std::uint32_t>(25 + (ended * 72) / total);
        emit_import_progress(
            state, job_id, kSource, "Downloading", progress,
            "Downloaded " + std::to_string(ended) + " of " + std::to_string(total) + " modpack files");
    });

    instance.mc_version = mrpack_game_version(*dependencies);
    instance.loader = loader;
    instance.loader_version = loader_version;
    instance.source = std::string(kSource);
    instance.source_id = options.source_id.value_or("");
    instance.icon = options.icon.value_or("modrinth");
    // Summary precedence: a non-empty caller summary, then the index's "summary" (even an empty
    // one), then a generated line with the file count.
    if (options.summary && !options.summary->empty()) {
        instance.summary = *options.summary;
    } else if (auto summary = json_string_at(index, "/summary")) {
        instance.summary = *summary;
    } else {
        instance.summary = "Imported Modrinth modpack (" + std::to_string(ended) + " files)";
    }

    // The work folder gets its final place only after every download has ended; the returned name
    // becomes the instance's folder_name.
    auto placed = place_new_instance_folder(state.dirs, *work, name, state.uuids());
    if (!placed) return error(placed.error());
    instance.folder_name = std::move(*placed);

    emit_import_progress(state, job_id, kSource, "Done", 100, name + " imported!");
    // The result carries the instance, the finished download count, the overrides' file count and
    // all warnings.
    return ImportResult{std::move(instance), ended, overrides->files, std::move(warnings)};
}

}  // namespace vorn
