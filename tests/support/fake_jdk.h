#pragma once
// tar.gz archives for the Java installer: fake JDKs laid out like Temurin's, and hostile ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::testing {

struct TarEntry {
    enum class Kind { File, Directory, Symlink, Hardlink, Fifo, CharDevice };
    Kind kind = Kind::File;
    std::string name;
    std::string data;   // file contents
    unsigned mode = 0644;
    std::string link;   // a link's text, or the name a hard link points to

    static TarEntry file(std::string name, std::string data, unsigned mode = 0644);
    static TarEntry dir(std::string name);
    static TarEntry symlink(std::string name, std::string text);
    static TarEntry hardlink(std::string name, std::string target);
    static TarEntry fifo(std::string name);
    static TarEntry device(std::string name);
};

// The entries written as a gzip-compressed tar (pax), in order; names are taken as given.
std::string make_tar_gz(const std::vector<TarEntry>& entries, int compression_level = 6);

// A JDK under `top` ("jdk-21.0.2+13/"): bin/java answering `version`, bin/javac, lib files, and
// `payload_bytes` more spread over lib/modules and jmods/*.jmod (partly compressible, like a real one).
std::vector<TarEntry> fake_jdk_entries(const std::string& top, const std::string& version,
                                       std::size_t payload_bytes = 0);
std::string fake_jdk_tar_gz(const std::string& top, const std::string& version, std::size_t payload_bytes = 0);

// The Adoptium paths the installer asks for, and an asset list naming `sha256` for linux x64 jdk.
std::string adoptium_binary_path(std::uint32_t major);
std::string adoptium_assets_path(std::uint32_t major);
std::string adoptium_assets_json(const std::string& sha256);

}  // namespace vorn::testing
