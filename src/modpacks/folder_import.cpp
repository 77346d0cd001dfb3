#include "modpacks/folder_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "lib/data_dirs.h"
#include "lib/instance_dirs.h"
#include "lib/page_paths.h"
#include "lib/text_case.h"
#include "minecraft/version_lists.h"
#include "model/ids.h"
#include "modpacks/import_common.h"
#include "modpacks/import_progress.h"
#include "platform/folder_copy.h"
#include "platform/folder_walk.h"
#include "platform/outside_file.h"

namespace vorn {
namespace {

constexpr std::array<const char*, 5> kContentFolders{"mods", "config", "resourcepacks", "shaderpacks",
                                                     "saves"};
constexpr const char* kLeadsOutside = "it leads outside the imported folder";

// Has file-system metadata (links followed).
bool has_metadata(const std::filesystem::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A metadata file's bytes; nothing when it cannot be read, is no regular file (a pipe, a device), is
// larger than any metadata can be, or is a link to something outside the chosen folder.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    if (!resolves_inside(path, path.parent_path())) return std::nullopt;
    auto bytes = read_outside_file(path, kMaxMetadataBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

// The file as UTF-8 text, bytes that are not UTF-8 replaced (another launcher may write its names in a
// local code page); nothing when it cannot be read.
std::optional<std::string> read_utf8_text(const std::filesystem::path& path) {
    auto text = read_text(path);
    if (!text) return std::nullopt;
    return utf8_lossy(*text);
}

// The last component of the folder's path: "." parts and a trailing separator are passed over, and a
// path that ends in ".." or is a root has none.
std::optional<std::filesystem::path> own_name(const std::filesystem::path& folder) {
    std::filesystem::path last;
    for (const auto& part : folder.relative_path()) {
        if (!part.empty() && part != ".") last = part;
    }
    if (last.empty() || last == "..") return std::nullopt;
    return last;
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path) {
    auto text = read_utf8_text(path);
    if (!text) return std::nullopt;
    auto parsed = parse_json_bytes(*text, path.filename().native());
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

// A non-empty text at `pointer` replaces `field`.
void take_text(const nlohmann::json& document, const char* pointer, std::string& field) {
    if (auto text = json_string_at(document, pointer); text && !text->empty()) field = *text;
}

void apply_loader_prefix(const std::string& text, DetectedInstance& detected) {
    if (auto split = split_loader_prefix(text)) std::tie(detected.loader, detected.loader_version) = *split;
}

void apply_components(const nlohmann::json& pack, DetectedInstance& detected) {
    if (!pack.is_object() || !pack.contains("components") || !pack["components"].is_array()) return;
    for (const auto& component : pack["components"]) {
        std::string uid = json_string_at(component, "/uid").value_or("");
        std::string version = json_string_at(component, "/version").value_or("");
        if (uid == "net.minecraft") {
            detected.mc_version = version;
        } else if (uid == "net.minecraftforge") {
            detected.loader = "forge";
            detected.loader_version = version;
        } else if (uid == "net.neoforged") {
            detected.loader = "neoforge";
            detected.loader_version = version;
        } else if (uid == "net.fabricmc.fabric-loader") {
            detected.loader = "fabric";
            detected.loader_version = version;
        } else if (uid == "org.quiltmc.quilt-loader") {
            detected.loader = "quilt";
            detected.loader_version = version;
        }
    }
}

}  // namespace

DetectedInstance detect_instance_folder(const std::filesystem::path& folder) {
    DetectedInstance detected;
    auto last = own_name(folder);
    detected.name = last ? path_text_lossy(*last) : "Imported Instance";
    detected.game_dir = folder;

    if (has_metadata(folder / "minecraftinstance.json")) {
        detected.label = "curseforge";
        if (auto doc = read_json_file(folder / "minecraftinstance.json")) {
            take_text(*doc, "/name", detected.name);
            take_text(*doc, "/gameVersion", detected.mc_version);
            if (auto loader = json_string_at(*doc, "/baseModLoader/name"))
                apply_loader_prefix(*loader, detected);
        }
    } else if (has_metadata(folder / "profile.json")) {
        detected.label = "modrinth";
        if (auto doc = read_json_file(folder / "profile.json")) {
            take_text(*doc, "/name", detected.name);
            take_text(*doc, "/game_version", detected.mc_version);
            if (auto loader = json_string_at(*doc, "/loader"); loader && !loader->empty())
                detected.loader = unicode_lower(*loader);
            take_text(*doc, "/loader_version", detected.loader_version);
        }
    } else if (has_metadata(folder / "instance.cfg")) {
        if (is_folder(folder / ".minecraft")) {
            detected.game_dir = folder / ".minecraft";
        } else if (is_folder(folder / "minecraft")) {
            detected.game_dir = folder / "minecraft";
        }
        if (auto cfg = read_utf8_text(folder / "instance.cfg")) {
            std::istringstream lines(*cfg);
            for (std::string line; std::getline(lines, line);) {
                if (!line.starts_with("name=")) continue;
                auto rest = trim_unicode_whitespace(std::string_view(line).substr(5));
                if (!rest.empty()) detected.name = std::string(rest);
            }
        }
        if (auto pack = read_json_file(folder / "mmc-pack.json")) apply_components(*pack, detected);
    }
    return detected;
}

Result<ImportResult> import_instance_folder(AppState& state, std::string folder_path) {
    auto checked = read_page_path("folder to import", folder_path, PagePath::chosen);
    if (!checked) return error(checked.error());
    std::uint32_t default_ram_mb = state.settings.lock()->default_ram_mb;
    const std::filesystem::path& folder = *checked;
    if (!is_folder(folder)) return error("Selected path is not a folder.");

    const std::string job_id = new_import_job_id(state.uuids());
    emit_import_progress(state, job_id, "imported", "Inspecting", 10, "Detecting launcher metadata...");
    DetectedInstance detected = detect_instance_folder(folder);

    if ((detected.loader == "fabric" || detected.loader == "quilt") && detected.loader_version.empty()) {
        auto versions =
            fetch_loader_versions(*state.http, state.endpoints(), detected.loader, detected.mc_version);
        if (versions && !versions->empty()) detected.loader_version = versions->front();
    }

    Instance instance = new_imported_instance(state, default_ram_mb);
    instance.name = detected.name;
    // The copy is made in a held work folder and takes its instance folder's name only when complete, so
    // an interrupted or failed import leaves no half copy that no record names.
    auto work = make_import_work_folder(state.dirs);
    if (!work) return error(work.error());
    const auto target = work->path();

    // Whatever cannot be copied is left out and named in the warnings, so the player knows to keep the
    // original; everything else is still copied.
    LeftOut left_out(folder);
    std::uint64_t copied = 0;
    for (std::uint32_t k = 0; k < kContentFolders.size(); ++k) {
        const std::string name = kContentFolders[k];
        const auto source = detected.game_dir / name;
        if (!has_metadata(source)) continue;
        emit_import_progress(state, job_id, detected.label, "Copying", 20 + 14 * k,
                             "Copying " + name + "/...");
        // Links below the content folder are neither followed nor copied; the folder itself may be one
        // when it leads to a folder inside the chosen one.
        if (!resolves_inside(source, folder)) {
            left_out.skipped(source, kLeadsOutside);
        } else if (!is_folder(source)) {
            left_out.skipped(source, "it is not a folder");
        } else {
            copied +=
                copy_regular_files(detected.game_dir, source, target, folder, OnCopyProblem::go_on, &left_out)
                    .count;
        }
    }
    const auto options = detected.game_dir / "options.txt";
    if (!resolves_inside(detected.game_dir, folder)) {
        if (has_metadata(options)) left_out.skipped(options, kLeadsOutside);
    } else {
        copied += copy_single_file(options, target / "options.txt", &left_out).count;
    }

    instance.mc_version = detected.mc_version;
    instance.loader = detected.loader;
    instance.loader_version = detected.loader_version;
    instance.source = detected.label;
    instance.icon = detected.label == "curseforge" ? "curseforge"
                    : detected.label == "modrinth" ? "modrinth"
                                                   : "vorn";
    instance.summary = "Imported instance folder (" + std::to_string(copied) + " files copied)";

    auto placed = place_new_instance_folder(state.dirs, *work, detected.name, state.uuids());
    if (!placed) return error(placed.error());
    instance.folder_name = std::move(*placed);

    emit_import_progress(state, job_id, detected.label, "Done", 100,
                         detected.name + " ready (" + std::to_string(copied) + " files)");
    if (auto saved = record_new_instance(state, instance); !saved) return error(saved.error());
    return ImportResult{std::move(instance), copied, 0, left_out.texts()};
}

}  // namespace vorn
