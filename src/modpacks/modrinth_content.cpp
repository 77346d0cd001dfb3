/*
 * Installs a Modrinth project into an instance. The command holds the instance for writing, reads
 * the project's type, looks up compatible versions and starts one step at depth 0 with the first
 * of them. Each step downloads the version's primary file, then looks up required dependencies and
 * installs each as a mod one depth further. All steps share one context whose lists append
 * straight into the result and whose visited set stops a version from being handled twice, which
 * also ends cycles.
 */
#include "modpacks/modrinth_content.h"

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/instance_jobs.h"
#include "lib/safe_path.h"
#include "modpacks/modrinth_api.h"
#include "modpacks/modrinth_versions.h"
#include "net/url.h"

namespace vorn {

namespace {

void follow_dependencies(ContentInstallContext& context, const nlohmann::json& version,
                         const std::string& project_type, std::uint8_t depth) {
    if (!version.is_object()) return;
    auto dependencies = version.find("dependencies");
    if (dependencies == version.end() || !dependencies->is_array()) return;
    // Only mods filter their dependencies by the instance's loader; a resource or shader pack's
    // dependencies are looked up with an empty loader, even though they are installed as mods.
    const auto& loader = project_type == "mod" ? context.instance.loader : std::string();
    for (const auto& dependency : *dependencies) {
        const auto* type = json_string_member(dependency, "dependency_type");
        const auto* project = json_string_member(dependency, "project_id");
        // Optional, incompatible and embedded ones, and those naming only a version, are never installed.
        if (project == nullptr || project->empty() || (type != nullptr && *type != "required")) continue;
        // Dependencies are looked up with the last flag false, whatever the parent's type.
        auto versions = find_modrinth_versions(context.client, context.api_root, *project,
                                               context.instance.mc_version, loader, false);
        if (!versions) {
            context.warnings.push_back("Dependency " + *project + " failed: " + versions.error());
            continue;
        }
        if (versions->empty()) {
            context.warnings.push_back("No compatible dependency version for " + *project);
            continue;
        }
        // A dependency's own failure stops nothing and is not reported.
        (void)install_modrinth_content(context, versions->front(), "mod",
                                       static_cast<std::uint8_t>(depth + 1));
    }
}

}  // namespace

std::string content_folder_for(const std::string& project_type) {
    // Any other type, including an unknown one, goes to "mods".
    if (project_type == "shader") return "shaderpacks";
    if (project_type == "resourcepack") return "resourcepacks";
    return "mods";
}

Status install_modrinth_content(ContentInstallContext& context, const nlohmann::json& version,
                                const std::string& project_type, std::uint8_t depth) {
    const auto* id = json_string_member(version, "id");
    // The key is the version id; a version without an id counts as the empty id, so after one such
    // version any later one is skipped. A version seen before returns success with nothing done.
    if (!context.visited.insert(id ? *id : std::string()).second) return ok_status();

    auto file = primary_file(version);
    // A version with no primary file installs nothing and is not reported.
    if (!file) return ok_status();
    const auto* given_name = json_string_member(*file, "filename");
    const std::string file_name = given_name ? *given_name : "mod.jar";
    const auto* url = json_string_member(*file, "url");
    // At depth 0 this error fails the command; for a dependency it is dropped.
    if (url == nullptr) return error("Missing file download URL");

    // Only the name's last part counts, and it must be a plain name inside the folder.
    const auto folder =
        instance_dir(context.dirs, context.instance.folder_name) / content_folder_for(project_type);
    // The file lands in the type's folder under its last name part; a name that safe_join refuses
    // fails the step.
    auto target = safe_join(folder, last_path_component(file_name));
    if (!target) return error("Invalid file name: " + file_name);

    auto downloaded = download_verified(context.client, *url, *target, version_file_hash(*file, "sha1"),
                                        version_file_hash(*file, "sha512"), context.download);
    if (!downloaded) return downloaded;
    // The name is recorded only after the verified download succeeds, and it is the name as given,
    // not its last part.
    context.installed.push_back(file_name);

    // Depth 0 follows its dependencies at depth 1, and those follow theirs at depth 2; a step at
    // depth 2 follows nothing further.
    if (depth <= 1) follow_dependencies(context, version, project_type, depth);
    return ok_status();
}

Result<ContentInstallResult> modrinth_install_content(AppState& state, std::string project_id,
                                                      std::string instance_id) {
    // Held to the end: the instance is not deleted while its files arrive.
    auto held = hold_instance(state, instance_id, InstanceJob::write);
    // The hold lasts until the command returns, so the instance is not removed while its files
    // arrive.
    if (!held) return error(held.error());
    const Instance& instance = held->record;

    const auto api_root = modrinth_api_root(state.endpoints());
    auto project = modrinth_get(*state.http, api_root + "/project/" + percent_encode(project_id));
    if (!project.body) return error(project.body.error());
    // A project without a string type is treated as a mod.
    const std::string project_type = json_string_or(*project.body, "project_type", "mod");
    const std::string title = json_string_or(*project.body, "title", project_id);

    const bool is_mod = project_type == "mod";
    // Resource and shader packs are looked up without the instance's loader and with the last flag
    // true.
    auto versions = find_modrinth_versions(*state.http, api_root, project_id, instance.mc_version,
                                           is_mod ? instance.loader : std::string(), !is_mod);
    if (!versions) return error(versions.error());
    if (versions->empty()) {
        return error("No compatible version of " + title + " found for " + instance.mc_version + " (" +
                     instance.loader + ").");
    }

    ContentInstallResult result;
    std::set<std::string> visited;
    // The context refers to the result's lists and to the local visited set, so every step,
    // dependencies included, writes straight into what the command returns.
    ContentInstallContext context{*state.http,      state.dirs,      api_root, instance,
                                  result.installed, result.warnings, visited,  {}};
    auto installed = install_modrinth_content(context, versions->front(), project_type, 0);
    if (!installed) return error(installed.error());
    return result;
}

}  // namespace vorn
