#pragma once
// The shell operations the page may run, per window. Application commands are not part of it: the page
// may call every one of them.
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr std::string_view kMainWindowLabel = "main";

// The operations the front end uses, and nothing more.
namespace shell_op {
inline constexpr std::string_view kListen = "event.listen";
inline constexpr std::string_view kUnlisten = "event.unlisten";
inline constexpr std::string_view kMinimize = "window.minimize";
inline constexpr std::string_view kToggleMaximize = "window.toggle_maximize";
inline constexpr std::string_view kClose = "window.close";
inline constexpr std::string_view kStartDragging = "window.start_dragging";
inline constexpr std::string_view kDialogOpen = "dialog.open";
inline constexpr std::string_view kDialogSave = "dialog.save";
inline constexpr std::string_view kOpenUrl = "opener.open_url";
}  // namespace shell_op

struct PermissionSet {
    std::string window_label;
    std::vector<std::string> operations;

    bool grants(std::string_view window, std::string_view operation) const;
};

PermissionSet default_permission_set();

// The rejection text of an operation that is not granted.
std::string not_allowed_text(std::string_view operation);

}  // namespace vorn
