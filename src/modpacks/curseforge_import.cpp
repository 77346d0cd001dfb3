/*
 * Turns a CurseForge modpack zip into a new instance folder. It reads manifest.json, extracts the
 * overrides folder into a work folder, then resolves each file reference to a name and URL and
 * downloads it into "mods", at most kFilesInFlight at once. A file is resolved through the API
 * when a key is given, else or on failure through the project-files listing. The worker tasks
 * share one FileJob whose mutex guards the counters, the warnings and the progress reports. Only
 * after every task has ended is the work folder put in place and the result built.
 */
#include "modpacks/curseforge_import.h"

#include <sys/stat.h>

#include <array>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/data_dirs.h"
#include "lib/instance_dirs.h"
#include "lib/safe_path.h"
#include "lib/text_case.h"
#include "model/ids.h"
#include "modpacks/archive_overrides.h"
#include "modpacks/bounded_tasks.h"
#include "modpacks/import_common.h"
#include "modpacks/import_progress.h"
#include "modpacks/zip_reader.h"
#include "net/url.h"
#include "net/verified_download.h"

namespace vorn {
namespace {

// Used both as the source tag of progress events and as the instance's source.
constexpr std::string_view kSource = "curseforge";
constexpr std::size_t kFilesInFlight = 6;
constexpr const char* kManualDownloadReason =
    "Add a free CurseForge API key in Settings → Network or import the installed CurseForge folder directly.";

// Gives an empty string for a non-object, a missing key or a non-string value. Callers cannot tell
// these cases apart from a stored empty text.
std::string text_member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// The pointer points into `object` and stays valid only while that JSON value lives.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Takes unsigned integers and non-negative signed ones. Floats, negatives and non-numbers give
// nothing: 42 gives 42, while -5 and 12.0 give nullopt.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return std::nullopt;
}

struct ResolvedFile {
    std::string name;
    std::string url;
};

// What the API says of the file; nothing (silently) on any failure, so the project-files service is asked.
std::optional<ResolvedFile> resolve_through_api(AppState& state, const std::string& api_key,
                                                const CurseForgeFileRef& ref) {
    auto request = HttpRequest::get(state.endpoints().curseforge_api + "/v1/mods/" +
                                    std::to_string(ref.project_id) + "/files/" + std::to_string(ref.file_id));
    // The client drops this header whenever a redirect leaves the API's origin.
    request.with_header("x-api-key", api_key);
    auto response = state.http->send(request);
    if (!response || !response->success()) return std::nullopt;
    auto body = response->json();
    if (!body) return std::nullopt;
    const nlohmann::json* data = member(*body, "data");
    nlohmann::json none = nlohmann::json::object();
    // A missing or non-object "data" is read as an empty object, so the file still resolves, to
    // "mod.jar" and a CDN address.
    if (data == nullptr || !data->is_object()) data = &none;
    ResolvedFile file;
    auto name = member(*data, "fileName");
    file.name = name != nullptr && name->is_string() ? name->get<std::string>() : "mod.jar";
    auto url = text_member(*data, "downloadUrl");
    // An empty or missing downloadUrl falls back to the CDN address built from the file id and the
    // resolved name.
    file.url =
        url.empty() ? curseforge_cdn_url(state.endpoints().curseforge_cdn, ref.file_id, file.name) : url;
    return file;
}

std::optional<ResolvedFile> resolve_through_project_files(AppState& state, const CurseForgeFileRef& ref) {
    auto response = state.http->send(
        HttpRequest::get(state.endpoints().curseforge_files + "/" + std::to_string(ref.project_id)));
    if (!response || !response->success()) return std::nullopt;
    auto body = response->json();
    if (!body) return std::nullopt;
    const nlohmann::json* files = member(*body, "files");
    if (files == nullptr || !files->is_array()) return std::nullopt;
    for (const auto& element : *files) {
        // Entries are matched by an "id" equal to the file id, and the first match wins. With no
        // match the answer is nothing, and the file gets a manual-download warning.
        if (!element.is_object() || non_negative_integer(member(element, "id")) != ref.file_id) continue;
        auto name = member(element, "name");
        ResolvedFile file;
        file.name = name != nullptr && name->is_string() ? name->get<std::string>() : "mod.jar";
        file.url = curseforge_cdn_url(state.endpoints().curseforge_cdn, ref.file_id, file.name);
        return file;
    }
    return std::nullopt;
}

// Holds the state shared by all worker tasks. The reference members point at the caller's locals,
// so a FileJob must not outlive import_curseforge_zip. processed, downloaded and warnings change
// only under mutex while tasks run.
struct FileJob {
    FileJob(AppState& s, const std::string& key, const std::string& id, const std::filesystem::path& folder,
            std::uint64_t count)
        : state(s), api_key(key), job_id(id), mods(folder), total(count) {}
    AppState& state;
    const std::string& api_key;
    const std::string& job_id;
    const std::filesystem::path& mods;
    const std::uint64_t total;
    std::mutex mutex;
    std::uint64_t processed = 0;
    std::uint64_t downloaded = 0;
    std::vector<std::string> warnings;
};

void curseforge_file_task(FileJob& job, const CurseForgeFileRef& ref) {
    const std::string ids = std::to_string(ref.project_id) + " / file " + std::to_string(ref.file_id);
    std::optional<std::string> warning;
    bool ok = false;
    std::optional<ResolvedFile> file;
    // The API is asked only when there is a key. Any API failure falls through to the
    // project-files listing.
    if (!job.api_key.empty()) file = resolve_through_api(job.state, job.api_key, ref);
    if (!file) file = resolve_through_project_files(job.state, ref);
    if (!file) {
        warning = "Project " + std::to_string(ref.project_id) + " (file " + std::to_string(ref.file_id) +
                  ") requires manual download: " + kManualDownloadReason;
    } else if (auto target = safe_join(job.mods, last_path_component(file->name)); !target) {
        // Empty, "..", a device name or a control character: nothing is requested or written.
        warning = "CurseForge project " + ids + ": Invalid file name: " + file->name;
    } else {
        auto outcome = download_verified(*job.state.http, file->url, *target, std::nullopt, std::nullopt);
        ok = outcome.ok();
        // A failed download becomes a warning for this file, not an import error, and the other
        // files go on.
        if (!ok) warning = "CurseForge project " + ids + ": " + outcome.error();
    }
    // Results are merged under the lock, so the counters, the warnings and the progress messages
    // stay consistent across concurrent tasks.
    std::lock_guard lock(job.mutex);
    if (ok) ++job.downloaded;
    if (warning) job.warnings.push_back(std::move(*warning));
    auto n = ++job.processed;
    emit_import_progress(
        job.state, job.job_id, kSource, "Downloading", static_cast<std::uint32_t>(20 + (n * 76) / job.total),
        "Processed " + std::to_string(n) + " of " + std::to_string(job.total) + " CurseForge mods");
}

// The manifest's overrides folder as entry names are matched: "\" read as "/", no separator at either end.
std::string overrides_folder_name(const std::string& text) {
    std::string portable = portable_entry_name(text);
    auto first = portable.find_first_not_of('/');
    if (first == std::string::npos) return {};
    auto last = portable.find_last_not_of('/');
    // Example: "\overrides\" becomes "/overrides/" and then "overrides". A text made only of
    // separators becomes empty, and the caller then matches the prefix "/".
    return portable.substr(first, last - first + 1);
}

}  // namespace

std::string default_curseforge_pack_name(const std::optional<std::string>& name,
                                         const std::filesystem::path& archive) {
    // import_curseforge_zip passes only names that are trimmed and not empty. Without one, "My
    // Pack.zip" gives "My Pack".
    if (name) return *name;
    if (!archive.filename().empty()) return path_text_lossy(archive.stem());
    return "CurseForge Pack";
}

std::pair<std::string, std::string> curseforge_loader(const nlohmann::json& mod_loaders) {
    // A missing, non-array or empty modLoaders list means vanilla.
    if (!mod_loaders.is_array() || mod_loaders.empty()) return {"vanilla", ""};
    const nlohmann::json* chosen = &mod_loaders.front();
    // The first element whose "primary" is boolean true wins. Otherwise the front element is used,
    // whether or not it is primary.
    for (const auto& element : mod_loaders) {
        auto primary = member(element, "primary");
        if (primary != nullptr && primary->is_boolean() && primary->get<bool>()) {
            chosen = &element;
            break;
        }
    }
    auto id = member(*chosen, "id");
    // When the chosen element has no string id, the answer is vanilla; no other element is tried.
    if (id == nullptr || !id->is_string()) return {"vanilla", ""};
    const std::string& text = id->get_ref<const std::string&>();
    // Example: "forge-47.2.0" gives ("forge", "47.2.0"). An unknown prefix gives vanilla.
    return split_loader_prefix(text).value_or(std::pair<std::string, std::string>{"vanilla", ""});
}

std::optional<CurseForgeFileRef> curseforge_file_ref(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    auto project = non_negative_integer(member(element, "projectID"));
    auto file = non_negative_integer(member(element, "fileID"));
    if (!project || !file) return std::nullopt;
    return CurseForgeFileRef{*project, *file};
}

std::string curseforge_cdn_url(const std::string& cdn_base, std::uint64_t file_id,
                               const std::string& file_name) {
    // The remainder is not zero-padded: file id 4567005 with "mod.jar" gives cdn_base +
    // "/files/4567/5/mod.jar".
    return cdn_base + "/files/" + std::to_string(file_id / 1000) + "/" + std::to_string(file_id % 1000) +
           "/" + percent_encode(file_name);
}

Result<ImportResult> import_curseforge_zip(AppState& state, const std::filesystem::path& archive,
                                           const std::string& api_key, std::uint32_t default_ram_mb,
                                           const ExtractionLimits& overrides_limits) {
    struct stat info;
    // info is filled here, and its st_size is later the archive size that the extraction limits
    // are measured against.
    if (auto unreachable = unreachable_archive(archive, "CurseForge modpack zip not found", info))
        return error(*unreachable);

    // The job id ties together every progress event of this import.
    const std::string job_id = new_import_job_id(state.uuids());
    emit_import_progress(state, job_id, kSource, "Parsing", 8, "Reading CurseForge manifest.json...");

    ZipOpenError open_error;
    auto zip = ZipReader::open(archive, open_error);
    if (!zip) {
        // An I/O failure is reported with the reader's text alone. Any other failure is reported
        // as an invalid zip.
        if (open_error.io) return error(open_error.message);
        return error("Invalid zip archive: " + open_error.message);
    }
    auto manifest_entry = zip->find("manifest.json");
    if (!manifest_entry) return error("Not a CurseForge modpack zip: manifest.json is missing.");
    bool too_large = false;
    auto bytes = zip->read_all(*manifest_entry, kMaxMetadataBytes, too_large);
    // too_large is tested before the read's result, so an oversized manifest gets its own message.
    if (too_large) return error("Invalid zip archive: manifest.json is too large");
    if (!bytes) return error(bytes.error());
    auto parsed = parse_json_bytes(*bytes, "manifest.json in " + utf8_lossy(archive.filename().native()));
    if (!parsed) return error(parsed.error());
    const nlohmann::json& manifest = *parsed;

    std::optional<std::string> manifest_name;
    // A blank or whitespace-only name counts as missing, so the archive stem is used instead.
    if (auto name = member(manifest, "name"); name != nullptr && name->is_string()) {
        auto trimmed = trim_unicode_whitespace(name->get_ref<const std::string&>());
        if (!trimmed.empty()) manifest_name = std::string(trimmed);
    }
    const std::string name = default_curseforge_pack_name(manifest_name, archive);
    const std::string author = text_member(manifest, "author");
    const std::string version = text_member(manifest, "version");
    const nlohmann::json no_value;
    const nlohmann::json* minecraft = member(manifest, "minecraft");
    if (minecraft == nullptr) minecraft = &no_value;
    std::string mc_version = text_member(*minecraft, "version");
    // A missing or non-string minecraft.version becomes "1.21.4". An empty string is kept as it
    // is.
    if (member(*minecraft, "version") == nullptr || !member(*minecraft, "version")->is_string())
        mc_version = "1.21.4";
    const nlohmann::json* loaders = member(*minecraft, "modLoaders");
    // Without modLoaders a null value is passed, which gives vanilla.
    auto [loader, loader_version] = curseforge_loader(loaders != nullptr ? *loaders : no_value);
    std::string overrides_folder = "overrides";
    // Only a string "overrides" replaces the default folder name.
    if (auto overrides = member(manifest, "overrides"); overrides != nullptr && overrides->is_string())
        overrides_folder = overrides_folder_name(overrides->get<std::string>());

    Instance instance = new_imported_instance(state, default_ram_mb);
    instance.name = name;
    // The new folder is built under a work name and put in place only when complete; on any failure
    // the work folder, and all that went into it, is removed.
    auto work = make_import_work_folder(state.dirs);
    if (!work) return error(work.error());
    const auto folder = work->path();
    const auto mods = folder / "mods";
    std::error_code ec;
    std::filesystem::create_directories(mods, ec);
    if (ec) return error(ec.message());

    emit_import_progress(state, job_id, kSource, "Extracting", 18, "Extracting CurseForge overrides...");
    // Only entries under the overrides folder plus "/" are extracted; manifest.json and other root
    // entries are not. The limits are measured against the archive's size on disk.
    auto overrides = extract_overrides(*zip, {overrides_folder + "/"}, folder,
                                       static_cast<std::uint64_t>(info.st_size), overrides_limits);
    if (!overrides) return error(overrides.error());

    std::vector<CurseForgeFileRef> refs;
    if (auto files = member(manifest, "files"); files != nullptr && files->is_array()) {
        for (const auto& element : *files) {
            // Malformed references are dropped without a warning.
            if (auto ref = curseforge_file_ref(element)) refs.push_back(*ref);
        }
    }
    // total is set to 1 when there are no references, which keeps the progress division defined.
    FileJob job(state, api_key, job_id, mods, refs.empty() ? 1 : refs.size());
    // Skipped overrides become the first warnings, ahead of any download warnings.
    job.warnings = std::move(overrides->skipped);
    // run_bounded returns only after every task has ended, so job and refs outlive all workers.
    run_bounded(refs.size(), kFilesInFlight, [&](std::size_t i) { curseforge_file_task(job, refs[i]); });

    // n counts successful downloads only. Unresolved or failed files appear only as warnings.
    const std::uint64_t n = job.downloaded;
    instance.mc_version = mc_version;
    instance.loader = loader;
    instance.loader_version = loader_version;
    instance.source = std::string(kSource);
    instance.icon = "curseforge";
    // When the author is empty, the manifest version is left out of the summary too.
    instance.summary = author.empty() ? "Imported CurseForge modpack (" + std::to_string(n) + " mods)"
                                      : "CurseForge modpack " + version + " by " + author + " (" +
                                            std::to_string(n) + " mods)";
    // The folder is moved into place only now, after all downloads. The name it returns becomes
    // the instance's folder_name, and a failure still leaves the work folder to be removed.
    auto placed = place_new_instance_folder(state.dirs, *work, name, state.uuids());
    if (!placed) return error(placed.error());
    instance.folder_name = std::move(*placed);
    emit_import_progress(state, job_id, kSource, "Done", 100,
                         name + " imported (" + std::to_string(n) + " mods)");
    // The lock is taken again to read warnings, although every worker has already ended.
    std::lock_guard lock(job.mutex);
    return ImportResult{std::move(instance), n, overrides->files, std::move(job.warnings)};
}

}  // namespace vorn
