// The modpack commands: archive and folder imports, and the ".mrpack" export.
#include "app/command_registry.h"
#include "lib/dispatcher.h"
#include "modpacks/archive_import_command.h"
#include "modpacks/folder_import.h"
#include "modpacks/mrpack_export.h"

namespace vorn {

void register_modpack_commands(Dispatcher& dispatcher) {
    dispatcher.add("import_modpack_archive", {"filePath"}, &import_modpack_archive);
    dispatcher.add("import_instance_folder", {"folderPath"}, &import_instance_folder);
    dispatcher.add("export_mrpack", {"instanceId", "outputPath"}, &export_mrpack);
}

}  // namespace vorn
