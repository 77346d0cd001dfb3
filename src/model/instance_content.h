/*
 * Declares the records that instance content queries answer with, a content file, a saved world
 * and a crash analysis, together with their JSON forms. All three use field(), so keys are written
 * in declared order and each key is required when read back.
 */
#pragma once
// What the instance content commands answer: content files, worlds and the crash analysis.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "model/json_record.h"

namespace vorn {

struct InstanceFile {
    std::string file_name;
    std::string display_name;
    bool enabled = false;
    // 64-bit unsigned, so sizes over 4 GiB fit; 0 in a default-built record.
    std::uint64_t size_bytes = 0;
    std::string kind;

    bool operator==(const InstanceFile&) const = default;
};

struct WorldInfo {
    std::string name;
    std::string folder;
    std::string last_modified;  // display text
    std::uint64_t size_bytes = 0;

    bool operator==(const WorldInfo&) const = default;
};

struct CrashAnalysis {
    // Both flags start false, so a default-built analysis reports neither a log nor a crash and
    // has empty texts.
    bool has_log = false;
    bool has_crash = false;
    std::string cause;
    std::string fix;
    std::string log_path;
    std::string crash_path;
    // Written through the vector codec as a JSON array of strings, which is empty when no lines
    // were kept.
    std::vector<std::string> tail;

    bool operator==(const CrashAnalysis&) const = default;
};

template <>
struct JsonRecord<InstanceFile> {
    using F = InstanceFile;
    static constexpr std::string_view name = "InstanceFile";
    static constexpr auto fields = std::make_tuple(
        field("fileName", &F::file_name), field("displayName", &F::display_name),
        field("enabled", &F::enabled), field("sizeBytes", &F::size_bytes), field("kind", &F::kind));
};

template <>
struct JsonRecord<WorldInfo> {
    using W = WorldInfo;
    static constexpr std::string_view name = "WorldInfo";
    static constexpr auto fields =
        std::make_tuple(field("name", &W::name), field("folder", &W::folder),
                        field("lastModified", &W::last_modified), field("sizeBytes", &W::size_bytes));
};

template <>
struct JsonRecord<CrashAnalysis> {
    using C = CrashAnalysis;
    static constexpr std::string_view name = "CrashAnalysis";
    static constexpr auto fields =
        std::make_tuple(field("hasLog", &C::has_log), field("hasCrash", &C::has_crash),
                        field("cause", &C::cause), field("fix", &C::fix), field("logPath", &C::log_path),
                        field("crashPath", &C::crash_path), field("tail", &C::tail));
};

}  // namespace vorn
