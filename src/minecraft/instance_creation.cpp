#include "minecraft/instance_creation.h"

#include <filesystem>
#include <system_error>

#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/stores.h"
#include "lib/text_case.h"
#include "model/ids.h"
#include "model/time_text.h"
#include "visuals/visuals_mod.h"
#include "platform/own_files.h"

namespace vorn {

Result<Instance> create_instance(AppState& state, CreateInstanceInput input) {
    const std::string name(trim_unicode_whitespace(input.name));
    if (name.empty()) return error("Instance name cannot be empty.");

    std::uint32_t default_ram_mb = 0;
    {
        auto settings = state.settings.lock();
        default_ram_mb = settings->default_ram_mb;
    }

    // The folder is made under a work name and takes its own name whole; until its record is saved it
    // carries the mark that lets the next start remove it, should the launcher be stopped meanwhile.
    auto work = make_new_instance_work_folder(state.dirs, kCreateWorkPrefix);
    if (!work) return error(work.error());
    for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "config", "saves", "logs"}) {
        if (auto made = create_own_folders(work->path() / sub); !made) return error(made.error());
    }
    auto placed = place_new_instance_folder(state.dirs, *work, name, state.uuids());
    if (!placed) return error(placed.error());
    const std::string folder_name = std::move(*placed);

    // The loader test is byte for byte: the companion mod is a Fabric mod.
    const bool vorn_visuals =
        input.vorn_visuals.value_or(false) && jar_for_mc_version(input.mc_version).has_value() && input.loader == "fabric";

    Instance instance;
    instance.id = new_instance_id(state.uuids());
    instance.name = name;
    instance.folder_name = folder_name;
    instance.mc_version = std::move(input.mc_version);
    instance.loader = std::move(input.loader);
    instance.loader_version = std::move(input.loader_version);
    instance.source = "custom";
    instance.icon = input.icon.value_or("vorn");
    instance.summary = input.summary.value_or("");
    instance.ram_mb = input.ram_mb.value_or(default_ram_mb);
    instance.jvm_preset = "velgar";
    instance.resolution = "1920x1080";
    instance.vorn_visuals = vorn_visuals;
    instance.created_at = now_rfc3339(state.clock());

    if (vorn_visuals) {
        // Creation goes on whatever the installation gives; the record keeps asking for the mod,
        // and the next launch brings it in line.
        (void)install_visuals_mod(*state.http, state.endpoints(), state.dirs, instance, true);
    }

    if (auto saved = record_new_instance(state, instance); !saved) return error(saved.error());
    return instance;
}

}  // namespace vorn
