/*
 * Builds gzip tar archives in memory with libarchive and uses them as fake JDK downloads. The
 * TarEntry factories describe one entry each. make_tar_gz writes the entries in order through a
 * callback that appends to a string. fake_jdk_entries lays out a small JDK tree with a scripted
 * bin/java and optional bulk payload. The Adoptium helpers give the request paths and the asset
 * list the installer reads.
 */
#include "support/fake_jdk.h"

#include <archive.h>
#include <archive_entry.h>

#include <random>
#include <stdexcept>

#include "support/fake_java.h"

namespace vorn::testing {

// Only file entries carry data. Their link text stays empty.
TarEntry TarEntry::file(std::string name, std::string data, unsigned mode) {
    return {Kind::File, std::move(name), std::move(data), mode, {}};
}
TarEntry TarEntry::dir(std::string name) { return {Kind::Directory, std::move(name), {}, 0755, {}}; }
// The link text is stored as given, relative or not, and is not checked against other entries.
TarEntry TarEntry::symlink(std::string name, std::string text) {
    return {Kind::Symlink, std::move(name), {}, 0777, std::move(text)};
}
// `target` names another entry in the archive. The hard link has no data of its own.
TarEntry TarEntry::hardlink(std::string name, std::string target) {
    return {Kind::Hardlink, std::move(name), {}, 0644, std::move(target)};
}
// Fifos and devices carry no data. make_tar_gz sets the device numbers.
TarEntry TarEntry::fifo(std::string name) { return {Kind::Fifo, std::move(name), {}, 0644, {}}; }
TarEntry TarEntry::device(std::string name) { return {Kind::CharDevice, std::move(name), {}, 0644, {}}; }

namespace {

// libarchive's write callback appends every byte to the string given as client data and reports
// the whole size as written, so a write is never short.
la_ssize_t append_output(archive*, void* sink, const void* data, size_t size) {
    static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

}  // namespace

std::string make_tar_gz(const std::vector<TarEntry>& entries, int compression_level) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    // The level goes in as a gzip filter option, e.g. level 1 gives "gzip:compression-level=1".
    archive_write_set_options(writer, ("gzip:compression-level=" + std::to_string(compression_level)).c_str());
    // One byte per last block means the tar output is not padded out to a full block.
    archive_write_set_bytes_in_last_block(writer, 1);
    // `&out` is the client data handed to append_output. No open or close callbacks are needed.
    if (archive_write_open2(writer, &out, nullptr, append_output, nullptr, nullptr) != ARCHIVE_OK) {
        throw std::runtime_error(std::string("tar.gz: ") + archive_error_string(writer));
    }
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        // Every entry gets the same fixed modification time rather than the time the test runs.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
            case TarEntry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
                break;
            case TarEntry::Kind::Directory:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case TarEntry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.link.c_str());
                break;
            case TarEntry::Kind::Hardlink:
                // A hard link is written with the regular file type, its target name and size 0,
                // so no data follows its header.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.link.c_str());
                archive_entry_set_size(entry, 0);
                break;
            case TarEntry::Kind::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
            case TarEntry::Kind::CharDevice:
                archive_entry_set_filetype(entry, AE_IFCHR);
                // The character device gets fixed major and minor numbers.
                archive_entry_set_rdevmajor(entry, 1);
                archive_entry_set_rdevminor(entry, 3);
                break;
        }
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            throw std::runtime_error(std::string("tar.gz: ") + archive_error_string(writer));
        }
        // Only non-empty files have a body. Every other kind is a header alone.
        if (e.kind == TarEntry::Kind::File && !e.data.empty()) {
            archive_write_data(writer, e.data.data(), e.data.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

namespace {

// Bytes that compress about as well as a JDK's: random stretches between repeated text.
std::string payload(std::size_t size, std::mt19937_64& random) {
    // The repeated text is what makes the payload partly compressible. The random words alone
    // would not compress.
    static const std::string text =
        "java/lang/Object.class java/util/concurrent/ConcurrentHashMap$Node.class module-info ";
    std::string data;
    data.reserve(size);
    // Each round writes up to 512 random 8-byte words (4096 bytes), then up to 24 copies of the
    // text, until `size` is reached. The last word or copy is cut to fit, e.g. size 10 gives one
    // full word and 2 bytes of the next.
    while (data.size() < size) {
        for (int i = 0; i < 512 && data.size() < size; ++i) {
            std::uint64_t word = random();
            data.append(reinterpret_cast<const char*>(&word), std::min<std::size_t>(8, size - data.size()));
        }
        for (int i = 0; i < 24 && data.size() < size; ++i) data.append(text, 0, std::min(text.size(), size - data.size()));
    }
    return data;
}

}  // namespace

// The fixed entries come first, so a tar reader meets every directory before the files inside it.
// The bulk payload follows only when asked for.
std::vector<TarEntry> fake_jdk_entries(const std::string& top, const std::string& version, std::size_t payload_bytes) {
    std::vector<TarEntry> entries = {
        TarEntry::dir(top),
        TarEntry::dir(top + "bin/"),
        TarEntry::file(top + "bin/java", fake_java_script(java_banner(version)), 0755),
        TarEntry::file(top + "bin/javac", "#!/bin/sh\nexit 0\n", 0755),
        TarEntry::dir(top + "lib/"),
        TarEntry::file(top + "release", "JAVA_VERSION=\"" + version + "\"\n"),
        TarEntry::dir(top + "legal/"),
        TarEntry::dir(top + "legal/java.base/"),
        TarEntry::file(top + "legal/java.base/LICENSE", "GPLv2 with the Classpath Exception\n"),
        TarEntry::dir(top + "legal/java.xml/"),
        TarEntry::symlink(top + "legal/java.xml/LICENSE", "../java.base/LICENSE"),
    };
    // With no payload the archive holds only the small tree, with no lib/modules and no jmods
    // folder.
    if (payload_bytes > 0) {
        // A fixed seed gives the same payload bytes for the same size on every run.
        std::mt19937_64 random(42);
        // Sixty percent goes to lib/modules, and the rest is split over 70 jmod files. E.g. 1000
        // bytes gives modules 600 and rest 400. 400/70 is 5 with remainder 50, so module0 gets 55
        // and the others 5 each, which totals 400.
        std::size_t modules = payload_bytes * 6 / 10;
        entries.push_back(TarEntry::file(top + "lib/modules", payload(modules, random)));
        entries.push_back(TarEntry::dir(top + "jmods/"));
        std::size_t rest = payload_bytes - modules;
        const std::size_t pieces = 70;
        for (std::size_t i = 0; i < pieces; ++i) {
            // The remainder goes to the first piece, so the pieces add up to exactly `rest`.
            std::size_t size = rest / pieces + (i == 0 ? rest % pieces : 0);
            entries.push_back(TarEntry::file(top + "jmods/module" + std::to_string(i) + ".jmod", payload(size, random)));
        }
    }
    return entries;
}

std::string fake_jdk_tar_gz(const std::string& top, const std::string& version, std::size_t payload_bytes) {
    // Archives with a payload use gzip level 1; small ones use level 6.
    return make_tar_gz(fake_jdk_entries(top, version, payload_bytes), payload_bytes > 0 ? 1 : 6);
}

std::string adoptium_binary_path(std::uint32_t major) {
    // E.g. major 21 gives "/v3/binary/latest/21/ga/linux/x64/jdk/hotspot/normal/eclipse".
    return "/v3/binary/latest/" + std::to_string(major) + "/ga/linux/x64/jdk/hotspot/normal/eclipse";
}

std::string adoptium_assets_path(std::uint32_t major) {
    return "/v3/assets/latest/" + std::to_string(major) + "/hotspot";
}

// Only the last element is linux, x64 and jdk together, and only it carries `sha256` and a package
// name. The other two carry 64-character checksums of all 'a' and all 'b'.
std::string adoptium_assets_json(const std::string& sha256) {
    // A JRE first, then the JDK of another system, then the one the installer wants.
    return R"([{"binary":{"os":"linux","architecture":"x64","image_type":"jre","package":{"checksum":")" +
           std::string(64, 'a') + R"("}}},
{"binary":{"os":"mac","architecture":"x64","image_type":"jdk","package":{"checksum":")" + std::string(64, 'b') +
           R"("}}},
{"binary":{"os":"linux","architecture":"x64","image_type":"jdk","package":{"checksum":")" + sha256 +
           R"(","name":"OpenJDK-jdk_x64_linux_hotspot.tar.gz"}},"release_name":"jdk"}])";
}

}  // namespace vorn::testing
