#pragma once
// The platform rules of libraries and arguments in game metadata, and Maven coordinates.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn {

// Whether a library or argument entry may be used on this system. A value that is not an object, or
// has no "rules" array, is allowed; otherwise the last applying rule decides, starting from "not
// allowed". Rules for another system name are skipped, and so are rules that need a feature: no
// feature is ever active.
bool rules_allow(const nlohmann::json& value);

struct MavenArtifact {
    std::string path;  // repository path with "/" separators
    std::string url;

    bool operator==(const MavenArtifact&) const = default;
};

// The artifact a library's "name" ("group:artifact:version[:classifier[@extension]]") names, fetched
// from the library's "url" or else `default_repository`; nothing without a usable coordinate.
std::optional<MavenArtifact> maven_artifact(const nlohmann::json& library, std::string_view default_repository);

}  // namespace vorn
