#pragma once
// Stand-ins for Java executables: small shell scripts that answer "-version" like a runtime would.
#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::testing {

// A runtime's "-version" banner on standard error, e.g. for "21.0.2":
//   openjdk version "21.0.2" 2024-01-16
//   OpenJDK Runtime Environment Temurin-21.0.2+13 (build 21.0.2+13)
std::string java_banner(const std::string& version);

// The text of a script that prints `err` on standard error and `out` on standard output when it is
// called with exactly "-version", and nothing otherwise.
std::string fake_java_script(const std::string& err, const std::string& out = "");

// Writes `fake_java_script(err, out)` to `path` (folders created) with mode 0755.
void write_fake_java(const std::filesystem::path& path, const std::string& err, const std::string& out = "");

// A runtime home with bin/java answering `version` (folders created); gives the java path.
std::filesystem::path make_fake_runtime(const std::filesystem::path& home, const std::string& version);

}  // namespace vorn::testing
