#pragma once
// A dated copy of an instance's game configuration, taken before each launch.
#include "lib/data_dirs.h"
#include "model/instance.h"
#include "platform/clock.h"

namespace vorn {

// Copies the instance folder's "config" tree (regular files; links are not followed) and its
// "options.txt" into backups/<sanitised folderName>/<local time "%Y%m%d-%H%M%S">. Two backups in the
// same second share the folder, the later copy replacing files. Nothing is created when the instance
// has neither; every failure is ignored, so a partial backup may remain. Old backups are kept.
void backup_configs(const DataDirs& dirs, const Instance& instance, const Clock& clock);

}  // namespace vorn
