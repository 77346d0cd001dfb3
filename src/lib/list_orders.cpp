/*
 * Applies the header's lowered-key sort to content files and worlds, orders Java runtimes, and
 * reads optional JSON strings.
 */
#include "lib/list_orders.h"

namespace vorn {

void sort_content_files(std::vector<InstanceFile>& files) {
    sort_by_lowered_key(files, [](const InstanceFile& f) -> const std::string& { return f.display_name; });
}

void sort_worlds(std::vector<WorldInfo>& worlds) {
    sort_by_lowered_key(worlds, [](const WorldInfo& w) -> const std::string& { return w.name; });
}

void sort_java_runtimes(std::vector<JavaRuntimeInfo>& runtimes) {
    std::stable_sort(runtimes.begin(), runtimes.end(), [](const JavaRuntimeInfo& a, const JavaRuntimeInfo& b) {
        // Major descending, then managed before unmanaged: 21 plain, 17 managed, 21 managed
        // becomes 21 managed, 21 plain, 17 managed.
        if (a.major != b.major) return a.major > b.major;
        return a.managed && !b.managed;
    });
}

std::optional<std::string> json_string_or_none(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

}  // namespace vorn
