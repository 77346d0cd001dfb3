/*
 * Decides from a metadata entry's "rules" whether it applies on this host, and turns a Maven
 * coordinate into a repository path and download URL. rules_allow checks each rule against the
 * system and feature tests in order. maven_artifact splits the coordinate on ":".
 */
#include "minecraft/library_rules.h"

#include <vector>

#include "platform/host.h"

namespace vorn {
namespace {

// A rule that sets any feature to true is skipped, since no feature is active. A feature set to
// false does not cause a skip.
bool needs_active_feature(const nlohmann::json& rule) {
    auto features = rule.find("features");
    if (features == rule.end() || !features->is_object()) return false;
    for (const auto& [name, value] : features->items()) {
        if (value.is_boolean() && value.get<bool>()) return true;
    }
    return false;
}

// Only os.name is compared with the host's name. A rule whose "os" has no string name still
// applies.
bool names_other_system(const nlohmann::json& rule) {
    auto os = rule.find("os");
    if (os == rule.end() || !os->is_object()) return false;
    auto name = os->find("name");
    return name != os->end() && name->is_string() && name->get<std::string>() != host::os_name;
}

// Empty parts are kept: "a::b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

bool rules_allow(const nlohmann::json& value) {
    if (!value.is_object()) return true;
    auto rules = value.find("rules");
    if (rules == value.end() || !rules->is_array()) return true;
    bool allowed = false;
    for (const auto& rule : *rules) {
        // A rule that is not an object resets the result to not allowed.
        if (!rule.is_object()) {
            allowed = false;
            continue;
        }
        if (names_other_system(rule) || needs_active_feature(rule)) continue;
        auto action = rule.find("action");
        // Any action other than "allow" sets not allowed. For example, [allow, disallow for
        // another system] ends allowed, because the second rule is skipped.
        allowed = action != rule.end() && action->is_string() && action->get<std::string>() == "allow";
    }
    return allowed;
}

std::optional<MavenArtifact> maven_artifact(const nlohmann::json& library, std::string_view default_repository) {
    if (!library.is_object()) return std::nullopt;
    auto name = library.find("name");
    if (name == library.end() || !name->is_string()) return std::nullopt;
    auto parts = split(name->get_ref<const std::string&>(), ':');
    if (parts.size() < 3) return std::nullopt;
    const std::string& group = parts[0];
    const std::string& artifact = parts[1];
    const std::string& version = parts[2];
    std::string classifier;
    std::string extension = "jar";
    // Only the fourth part is read. "natives-linux@zip" gives classifier natives-linux and
    // extension zip, and any parts after it are ignored.
    if (parts.size() >= 4) {
        const std::string& fourth = parts[3];
        auto at = fourth.find('@');
        if (at != std::string::npos) {
            classifier = fourth.substr(0, at);
            extension = fourth.substr(at + 1);
        } else {
            classifier = fourth;
        }
    }

    std::string group_path = group;
    for (char& c : group_path) {
        if (c == '.') c = '/';
    }
    MavenArtifact out;
    // For example, "org.lwjgl:lwjgl:3.3.1:natives-linux" gives
    // "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar".
    out.path = group_path + "/" + artifact + "/" + version + "/" + artifact + "-" + version;
    if (!classifier.empty()) out.path += "-" + classifier;
    out.path += "." + extension;

    std::string repository(default_repository);
    auto url = library.find("url");
    if (url != library.end() && url->is_string() && !url->get_ref<const std::string&>().empty()) {
        repository = url->get<std::string>();
    }
    while (!repository.empty() && repository.back() == '/') repository.pop_back();
    // Trailing slashes were stripped from the repository, so exactly one "/" joins it to the path.
    out.url = repository + "/" + out.path;
    return out;
}

}  // namespace vorn
