#include "support/fake_java.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace vorn::testing {

std::string java_banner(const std::string& version) {
    return "openjdk version \"" + version + "\" 2024-01-16\nOpenJDK Runtime Environment Temurin-" + version +
           " (build " + version + ")\n";
}

std::string fake_java_script(const std::string& err, const std::string& out) {
    // Quoted here-documents: the texts arrive byte for byte, quotes and dollars included.
    return "#!/bin/sh\n[ \"$#\" -eq 1 ] && [ \"$1\" = -version ] || exit 2\n"
           "cat >&2 <<'VORN_ERR'\n" + err + "\nVORN_ERR\n"
           "cat <<'VORN_OUT'\n" + out + "\nVORN_OUT\n";
}

void write_fake_java(const std::filesystem::path& path, const std::string& err, const std::string& out) {
    std::filesystem::create_directories(path.parent_path());
    std::string text = fake_java_script(err, out);
    // Close-on-exec, so no child started meanwhile keeps it open for writing (exec would fail busy).
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0) {
        throw std::runtime_error("cannot write fake java " + path.string());
    }
    ::chmod(path.c_str(), 0755);
}

std::filesystem::path make_fake_runtime(const std::filesystem::path& home, const std::string& version) {
    auto java = home / "bin" / "java";
    write_fake_java(java, java_banner(version));
    return java;
}

}  // namespace vorn::testing
