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

    const std::string folder_name = unique_instance_folder(state.dirs, name, state.uuids());
    const auto folder = instance_dir(state.dirs, folder_name);
    // The folder was made for this instance alone: a creation that fails takes it away again.
    auto fail = [&](const std::string& text) -> Result<Instance> {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return error(text);
    };
    for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "config", "saves", "logs"}) {
        if (auto made = create_own_folders(folder / sub); !made) return fail(made.error());
    }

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

    auto instances = state.instances.lock();
    instances->push_back(clone_instance(instance));
    if (auto saved = save_instances(state.dirs, *instances); !saved) {
        // An answered failure leaves no record behind for a later save to store after all.
        instances->pop_back();
        return fail(saved.error());
    }
    return instance;
}

}  // namespace vorn
