/*
 * Declares four event payload records and their JSON forms. Each is written as an object with
 * camel-case keys in declared order. The specialisations use field(), so reading a payload back
 * would need every key. The records share no state with one another.
 */
#pragma once
// Payloads of the "launch-progress", "game-log", "import-progress" and "update-progress" events.
#include <cstdint>
#include <string>
#include <tuple>

#include "model/json_record.h"

namespace vorn {

struct LaunchProgressPayload {
    std::string instance_id;
    std::string step;
    // The type allows any 32-bit value; nothing in these records clamps it to 0–100.
    std::uint32_t progress = 0;  // percent
    std::string detail;
    std::string sub_detail;

    bool operator==(const LaunchProgressPayload&) const = default;
};

struct GameLogPayload {
    std::string instance_id;
    std::string level;
    std::string line;

    bool operator==(const GameLogPayload&) const = default;
};

struct ImportProgressPayload {
    std::string job_id;
    std::string source;
    std::string stage;
    std::uint32_t progress = 0;  // percent
    std::string detail;

    bool operator==(const ImportProgressPayload&) const = default;
};

struct UpdateProgressPayload {
    std::string stage;
    std::string item_name;
    // The counts and byte totals are 64-bit unsigned, so byte totals beyond 4 GiB fit. Both totals
    // are 0 in a default-built payload.
    std::uint64_t item_index = 0;
    std::uint64_t total_items = 0;
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint32_t percent = 0;
    std::string detail;

    bool operator==(const UpdateProgressPayload&) const = default;
};

template <>
struct JsonRecord<LaunchProgressPayload> {
    using P = LaunchProgressPayload;
    static constexpr std::string_view name = "LaunchProgressPayload";
    // Five keys, written in this order; subDetail follows detail.
    static constexpr auto fields = std::make_tuple(
        field("instanceId", &P::instance_id), field("step", &P::step), field("progress", &P::progress),
        field("detail", &P::detail), field("subDetail", &P::sub_detail));
};

template <>
struct JsonRecord<GameLogPayload> {
    using P = GameLogPayload;
    static constexpr std::string_view name = "GameLogPayload";
    // Three keys; the level text is passed through as it stands.
    static constexpr auto fields = std::make_tuple(field("instanceId", &P::instance_id),
                                                   field("level", &P::level), field("line", &P::line));
};

template <>
struct JsonRecord<ImportProgressPayload> {
    using P = ImportProgressPayload;
    static constexpr std::string_view name = "ImportProgressPayload";
    // jobId comes first, so a reader of the array form must give it first.
    static constexpr auto fields =
        std::make_tuple(field("jobId", &P::job_id), field("source", &P::source), field("stage", &P::stage),
                        field("progress", &P::progress), field("detail", &P::detail));
};

template <>
struct JsonRecord<UpdateProgressPayload> {
    using P = UpdateProgressPayload;
    static constexpr std::string_view name = "UpdateProgressPayload";
    // Eight keys in declared order; the four 64-bit fields are written as unsigned integers and
    // read back only within 64 bits.
    static constexpr auto fields = std::make_tuple(
        field("stage", &P::stage), field("itemName", &P::item_name), field("itemIndex", &P::item_index),
        field("totalItems", &P::total_items), field("downloadedBytes", &P::downloaded_bytes),
        field("totalBytes", &P::total_bytes), field("percent", &P::percent), field("detail", &P::detail));
};

}  // namespace vorn
