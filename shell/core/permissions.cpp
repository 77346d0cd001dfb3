/*
 * Decides which shell operations a window may run, and builds the default set: the main window
 * gets every operation in shell_op.
 */
#include "shell/core/permissions.h"

#include <algorithm>

namespace vorn {

bool PermissionSet::grants(std::string_view window, std::string_view operation) const {
    // Both the window label and the operation must match exactly; any other window is granted
    // nothing.
    return window == window_label && std::find(operations.begin(), operations.end(), operation) != operations.end();
}

PermissionSet default_permission_set() {
    using namespace shell_op;
    PermissionSet set;
    set.window_label = std::string(kMainWindowLabel);
    for (std::string_view op : {kListen, kUnlisten, kMinimize, kToggleMaximize, kClose, kStartDragging, kDialogOpen,
                                kDialogSave, kOpenUrl}) {
        set.operations.emplace_back(op);
    }
    return set;
}

std::string not_allowed_text(std::string_view operation) { return std::string(operation) + " not allowed"; }

}  // namespace vorn
