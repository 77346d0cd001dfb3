#pragma once
// Every value that depends on the host system, in one place.
#include <array>
#include <string_view>

namespace vorn::host {

inline constexpr std::string_view os_name = "linux";                    // library rules
inline constexpr std::string_view natives_classifier = "natives-linux";
inline constexpr char class_path_separator = ':';
inline constexpr std::string_view java_executable = "java";             // inside a runtime's "bin"
inline constexpr std::string_view adoptium_os = "linux";
inline constexpr std::string_view adoptium_arch = "x64";
inline constexpr std::string_view adoptium_archive_extension = ".tar.gz";
// Where vendors install Java runtimes on this system.
inline constexpr std::array<std::string_view, 4> java_install_folders = {"/usr/lib/jvm", "/usr/java", "/opt/java",
                                                                        "/opt/jdk"};

}  // namespace vorn::host
