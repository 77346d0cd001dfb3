/*
 * Checks the embedded file table and builds the fixed start-up context from it. Keys must be
 * strictly ascending and must include index.html, or std::runtime_error is thrown. The context
 * gets one default window, the default permissions, the table itself, and the first logo PNG key
 * found.
 */
#include "shell/core/app_context.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

AppContext build_app_context(AssetTable assets) {
    // A strict less-than between neighbours rejects both out-of-order and repeated keys, which the
    // binary search in lookup depends on.
    for (std::size_t i = 1; i < assets.size(); ++i) {
        if (!(assets[i - 1].key < assets[i].key)) {
            throw std::runtime_error("embedded files are not sorted by key: " + std::string(assets[i].key));
        }
    }
    if (std::none_of(assets.begin(), assets.end(), [](const EmbeddedAsset& a) { return a.key == "index.html"; })) {
        throw std::runtime_error("the embedded front end has no index.html");
    }
    AppContext context;
    context.windows.emplace_back();
    context.permissions = default_permission_set();
    context.assets = assets;
    for (const EmbeddedAsset& asset : assets) {
        if (asset.key.starts_with("assets/vorn-icon") && asset.key.ends_with(".png")) {
            context.icon_key = std::string(asset.key);
            break;
        }
    }
    return context;
}

}  // namespace vorn
