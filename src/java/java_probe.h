#pragma once
// Asking a Java executable for its version ("java -version").
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class ProcessStarter;

struct JavaProbe {
    std::uint32_t major = 0;
    std::string version_text;  // the first line of the output, trimmed

    bool operator==(const JavaProbe&) const = default;
};

// A runtime that has not answered by then is killed with its whole process group and dropped.
inline constexpr std::chrono::milliseconds kJavaProbeTimeLimit{10'000};

// Reads the output of "-version" (standard error, a line feed, standard output): the major comes from
// the first quoted text ("21.0.2" gives 21, "1.8.0_392" gives 8); nothing when there is none.
std::optional<JavaProbe> parse_java_version_output(std::string_view err, std::string_view out);

// Runs `java -version` and reads its answer; nothing when it cannot be started, does not answer in
// time or prints no usable version. Blocking.
std::optional<JavaProbe> probe_java(ProcessStarter& processes, const std::filesystem::path& java,
                                    std::chrono::milliseconds time_limit = kJavaProbeTimeLimit);

}  // namespace vorn
