/*
 * Builds the Java command line for a launch from a LaunchContext. build_launch_arguments first
 * makes one placeholder map from the context. It then emits heap sizes, preset collector flags and
 * the loader profile's JVM arguments, then the native path, encoding, class path and main class,
 * and after those the game arguments and quick play. Game arguments come from the version
 * document's "arguments.game" array when it is an array, else from its legacy "minecraftArguments"
 * string split at whitespace. Every string taken from the JSON goes through
 * substitute_placeholders with that same map.
 */
#include "minecraft/launch_arguments.h"

#include <algorithm>

#include "base/utf8.h"
#include "lib/text_case.h"
#include "minecraft/library_rules.h"
#include "platform/host.h"

namespace vorn {
namespace {

// Null when the value is no object or lacks the key, so lookups chain over documents of any shape
// without throwing.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// Appends in document order. Plain strings go in directly. Objects go in only when rules_allow
// accepts them and their "value" is a string or an array, and within an array only string pieces
// count. Null, non-array input and any other shape add nothing.
void add_argument_entries(const nlohmann::json* entries, const PlaceholderMap& map, std::vector<std::string>& out) {
    if (entries == nullptr || !entries->is_array()) return;
    for (const auto& entry : *entries) {
        if (entry.is_string()) {
            out.push_back(substitute_placeholders(entry.get_ref<const std::string&>(), map));
            continue;
        }
        if (!entry.is_object() || !rules_allow(entry)) continue;
        const nlohmann::json* value = member(entry, "value");
        if (value == nullptr) continue;
        if (value->is_string()) {
            out.push_back(substitute_placeholders(value->get_ref<const std::string&>(), map));
        } else if (value->is_array()) {
            for (const auto& piece : *value) {
                if (piece.is_string()) out.push_back(substitute_placeholders(piece.get_ref<const std::string&>(), map));
            }
        }
    }
}

// Splits at every run of characters with the Unicode White_Space property.
std::vector<std::string> split_unicode_whitespace(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    std::size_t at = 0;
    while (at < text.size()) {
        Utf8Step step = utf8_step(text, at);
        std::string_view sequence = text.substr(at, step.length);
        bool space = step.valid && trim_unicode_whitespace(sequence).empty();
        if (space) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.append(sequence);
        }
        at += step.length;
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

}  // namespace

std::vector<std::string> jvm_preset_flags(std::string_view preset, std::uint32_t java_major) {
    if (preset == "velgar") {
        return {"-XX:+UseG1GC",
                "-XX:+ParallelRefProcEnabled",
                "-XX:MaxGCPauseMillis=200",
                "-XX:+UnlockExperimentalVMOptions",
                "-XX:+DisableExplicitGC",
                "-XX:+AlwaysPreTouch",
                "-XX:G1HeapRegionSize=4M",
                "-XX:G1ReservePercent=20",
                "-XX:InitiatingHeapOccupancyPercent=15"};
    }
    if (preset == "zgc") {
        std::vector<std::string> flags{"-XX:+UseZGC"};
        // Only for a Java major of 21 or later; other majors get the single flag.
        if (java_major > 20) flags.emplace_back("-XX:+ZGenerational");
        return flags;
    }
    if (preset == "low") return {"-XX:+UseSerialGC", "-XX:MaxGCPauseMillis=200"};
    return {};
}

std::pair<std::string, std::string> split_resolution(std::string_view resolution) {
    auto first = resolution.find('x');
    if (first == std::string_view::npos) return {std::string(resolution), "1080"};
    std::string_view rest = resolution.substr(first + 1);
    // "1920x1080" gives {"1920", "1080"}. "1920x1080x2" also gives {"1920", "1080"}, because the
    // height stops at a second "x". "x" gives two empty texts.
    return {std::string(resolution.substr(0, first)), std::string(rest.substr(0, rest.find('x')))};
}

std::pair<std::uint32_t, std::uint32_t> heap_sizes(std::uint32_t ram_mb) {
    // Examples: 512 gives {1024, 1024}, 4096 gives {4096, 2048} and 40000 gives {32768, 2048}.
    // Both values are capped from the same m, so the initial heap never exceeds the maximum.
    std::uint32_t m = std::max<std::uint32_t>(ram_mb, 1024);
    return {std::min<std::uint32_t>(m, 32768), std::min<std::uint32_t>(m, 2048)};
}

std::string launch_main_class(const nlohmann::json& version_document, const std::optional<nlohmann::json>& profile) {
    if (profile) {
        const nlohmann::json* main = member(*profile, "mainClass");
        // A non-string "mainClass" in the profile falls through to the version document instead of
        // failing.
        if (main != nullptr && main->is_string()) return main->get<std::string>();
    }
    const nlohmann::json* main = member(version_document, "mainClass");
    if (main != nullptr && main->is_string()) return main->get<std::string>();
    return std::string(kDefaultMainClass);
}

// Paths go in with their real bytes: the game opens them, and a text form with U+FFFD would name no file.
PlaceholderMap launch_placeholders(const LaunchContext& c) {
    auto [width, height] = split_resolution(c.instance.resolution);
    std::string class_path;
    for (const auto& entry : c.class_path) {
        if (!class_path.empty()) class_path += host::class_path_separator;
        class_path += entry;
    }
    return {
        {"auth_player_name", c.session.username},
        {"version_name", c.instance.mc_version},
        {"game_directory", c.instance_dir.native()},
        {"assets_root", (c.game_dir / "assets").native()},
        {"assets_index_name", c.asset_index_id},
        {"auth_uuid", c.session.uuid},
        {"auth_access_token", c.session.access_token},
        {"user_type", c.session.is_microsoft ? "msa" : "mojang"},
        {"version_type", c.version_type},
        {"resolution_width", width},
        {"resolution_height", height},
        {"game_assets", (c.game_dir / "assets" / "virtual" / c.asset_index_id).native()},
        {"natives_directory", (c.instance_dir / "natives").native()},
        {"launcher_name", "Vorn"},
        {"launcher_version", "1.0.0"},
        {"classpath", class_path},
        {"clientid", c.client_id},
        {"auth_session", c.session.access_token},
        {"user_properties", "{}"},
    };
}

std::string substitute_placeholders(std::string_view text, const PlaceholderMap& placeholders) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        auto open = text.find("${", at);
        if (open == std::string_view::npos) break;
        // Without a closing brace after "${", the loop stops and the rest is copied verbatim.
        auto close = text.find('}', open + 2);
        if (close == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        // The key is everything between "${" and the first "}". For example, "${a${b}}" looks up
        // "a${b}", which is unknown, so "${" is kept and scanning resumes at "a${b}}", where
        // "${b}" is then replaced and the final "}" stays.
        auto found = placeholders.find(std::string(text.substr(open + 2, close - open - 2)));
        if (found != placeholders.end()) {
            // Resuming after the closing brace is what keeps a substituted value from being
            // scanned again.
            out += found->second;
            at = close + 1;
        } else {
            // Unknown key: keep "${" and look for the next placeholder right after it.
            out += "${";
            at = open + 2;
        }
    }
    out.append(text.substr(at));
    return out;
}

std::vector<std::string> build_launch_arguments(const LaunchContext& c) {
    PlaceholderMap map = launch_placeholders(c);
    // The heap flags come first and are always present, whatever the preset and profile add.
    auto [max_heap, initial_heap] = heap_sizes(c.instance.ram_mb);
    std::vector<std::string> args{"-Xmx" + std::to_string(max_heap) + "M", "-Xms" + std::to_string(initial_heap) + "M"};
    for (auto& flag : jvm_preset_flags(c.instance.jvm_preset, c.java.major)) args.push_back(std::move(flag));
    // All JVM options, including the loader's, sit before the main class, because Java hands
    // anything after it to the game.
    if (c.loader_profile) {
        const nlohmann::json* arguments = member(*c.loader_profile, "arguments");
        add_argument_entries(arguments ? member(*arguments, "jvm") : nullptr, map, args);
    }
    // at() cannot throw here: launch_placeholders always fills "natives_directory" and
    // "classpath".
    args.push_back("-Djava.library.path=" + map.at("natives_directory"));
    args.emplace_back("-Dfile.encoding=UTF-8");
    args.emplace_back("-cp");
    args.push_back(map.at("classpath"));
    args.push_back(launch_main_class(c.version_document, c.loader_profile));

    const nlohmann::json* arguments = member(c.version_document, "arguments");
    const nlohmann::json* game = arguments ? member(*arguments, "game") : nullptr;
    const nlohmann::json* legacy = member(c.version_document, "minecraftArguments");
    // The modern array wins when both forms are present; the legacy string is read only when
    // "game" is not an array.
    if (game != nullptr && game->is_array()) {
        add_argument_entries(game, map, args);
    } else if (legacy != nullptr && legacy->is_string()) {
        // Splitting happens before substitution, so a value with spaces, such as a path, stays one
        // argument.
        for (const auto& piece : split_unicode_whitespace(legacy->get_ref<const std::string&>())) {
            args.push_back(substitute_placeholders(piece, map));
        }
    }

    if (c.quick_play_server) {
        std::string_view address = trim_unicode_whitespace(*c.quick_play_server);
        if (!address.empty()) {
            // The test is on the version text's prefix only. For example, "1.20.4" and "26.1" get
            // --quickPlayMultiplayer, while "1.19.2" gets --server.
            bool modern = starts_with_any(c.instance.mc_version, {"1.20", "1.21", "26."});
            args.emplace_back(modern ? "--quickPlayMultiplayer" : "--server");
            args.emplace_back(address);
        }
    }
    return args;
}

}  // namespace vorn
