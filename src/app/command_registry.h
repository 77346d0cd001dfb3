#pragma once
// The one list of command groups. Each subsystem keeps its commands in its own file and adds one
// line here (declaration and call).
namespace vorn {

class Dispatcher;

void register_core_commands(Dispatcher& dispatcher);  // get_bootstrap, save_launcher_settings, open_data_folder
void register_catalogue_commands(Dispatcher& dispatcher);  // get_minecraft_versions, get_loader_versions
void register_account_commands(Dispatcher& dispatcher);  // create_offline, rename_offline_account, set_active_account, remove_account
void register_ms_auth_commands(Dispatcher& dispatcher);  // begin_ms_login, poll_ms_login, get_account_texture, equip_cape
void register_modrinth_commands(Dispatcher& dispatcher);  // modrinth_search, modrinth_install_content, modrinth_install_pack
void register_launch_commands(Dispatcher& dispatcher);  // launch_instance, stop_instance, get_crash_analysis
void register_java_commands(Dispatcher& dispatcher);  // list_java_runtimes, install_java_runtime
void register_modpack_commands(Dispatcher& dispatcher);  // import_modpack_archive, import_instance_folder, export_mrpack

// Registers every command group with the dispatcher.
void register_all_commands(Dispatcher& dispatcher);

}  // namespace vorn
