#pragma once
// Everything the window shell is told about the application before its event loop starts. Built once at
// start-up; never changed afterwards.
#include <string>
#include <vector>

#include "app/startup.h"
#include "shell/core/assets.h"
#include "shell/core/permissions.h"

namespace vorn {

struct AppIdentity {
    std::string product_name = "Vorn";
    std::string version = kLauncherVersion;  // the version the start-up snapshot reports
    std::string identifier = "com.vorn.launcher";
    std::string package_name = "vorn-launcher";
};

struct WindowConfig {
    std::string label = std::string(kMainWindowLabel);
    std::string title = "Vorn";
    std::string page = "index.html";
    int width = 1220;
    int height = 760;
    int min_width = 980;
    int min_height = 640;
    bool centered = true;
    bool decorated = false;  // the page draws its own title bar
    bool shadow = true;
    bool resizable = true;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
};

struct AppContext {
    AppIdentity identity;
    std::vector<WindowConfig> windows;
    PermissionSet permissions;
    AssetTable assets;
    std::string icon_key;  // the embedded logo, empty when there is none
};

// Throws std::runtime_error when the embedded files are unusable (no page, keys unsorted or repeated).
AppContext build_app_context(AssetTable assets);

}  // namespace vorn
