/*
 * Declares two catalogue records, a Java runtime and a game version entry, with their JSON forms.
 * Both use field(), so keys are written in declared order and every key is required when a record
 * is read back.
 */
#pragma once
// Catalogue answers: Java runtimes and game versions.
#include <cstdint>
#include <string>
#include <tuple>

#include "model/json_record.h"

namespace vorn {

struct JavaRuntimeInfo {
    std::string path;
    // 0 in a default-built record. A value read back must be a non-negative integer within 32
    // bits.
    std::uint32_t major = 0;
    std::string version_text;
    bool managed = false;

    bool operator==(const JavaRuntimeInfo&) const = default;
};

struct GameVersionEntry {
    std::string id;
    std::string type;
    std::string url;
    std::string release_time;

    bool operator==(const GameVersionEntry&) const = default;
};

template <>
struct JsonRecord<JavaRuntimeInfo> {
    using J = JavaRuntimeInfo;
    static constexpr std::string_view name = "JavaRuntimeInfo";
    static constexpr auto fields =
        std::make_tuple(field("path", &J::path), field("major", &J::major),
                        field("versionText", &J::version_text), field("managed", &J::managed));
};

template <>
struct JsonRecord<GameVersionEntry> {
    using G = GameVersionEntry;
    static constexpr std::string_view name = "GameVersionEntry";
    static constexpr auto fields =
        std::make_tuple(field("id", &G::id), field("type", &G::type), field("url", &G::url),
                        field("releaseTime", &G::release_time));
};

}  // namespace vorn
