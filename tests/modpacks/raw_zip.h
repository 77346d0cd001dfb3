/*
 * Builds zip archives in memory from a list of entries, each stored uncompressed, with every
 * header field written by hand so a test can produce archives that ordinary writers would refuse
 * to make. raw_zip_bytes writes a local header, name and data for each entry while building a
 * matching central directory record in a second buffer. It then appends that directory and the end
 * record that points back to it. write_raw_zip puts the finished bytes into a file.
 */
#pragma once
// Zip archives written byte by byte (stored entries), so that tests can build what no well-behaved
// writer would: repeated names, link entries, lying sizes.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorn::testing {

// The name is written exactly as given, so it may repeat or hold any path. The mode ends up in the
// high half of the central record's external attributes, which is where Unix readers look for the
// file type and permission bits.
struct RawZipEntry {
    RawZipEntry(std::string n, std::string d, std::uint32_t mode = S_IFREG | 0644,
                std::optional<std::uint32_t> declared = std::nullopt)
        : name(std::move(n)), data(std::move(d)), unix_mode(mode), declared_size(declared) {}
    std::string name;
    std::string data;
    std::uint32_t unix_mode = S_IFREG | 0644;
    std::optional<std::uint32_t> declared_size;  // in the central directory, in place of the real size
};

// Computes the table-driven CRC-32 that zip headers carry. The table is built once, on the first
// call, and is then shared by all later calls. An empty string gives 0, because the initial
// 0xFFFFFFFF is inverted straight back.
inline std::uint32_t crc32_of(const std::string& data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Every offset, size and count is cast to a fixed width with no zip64 fallback. Data or offsets
// past 4 GiB, or names longer than 65535 bytes, therefore wrap silently.
inline std::string raw_zip_bytes(const std::vector<RawZipEntry>& entries) {
    std::string out, central;
    // Writes little-endian, low byte first: 0x0800 becomes the bytes 0x00, 0x08.
    auto put16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    for (const auto& e : entries) {
        // The offset is taken before the local header is written, because the central record must
        // point at the header's first byte.
        auto offset = static_cast<std::uint32_t>(out.size());
        auto crc = crc32_of(e.data);
        auto size = static_cast<std::uint32_t>(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // names are UTF-8
        put16(out, 0);       // stored
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        // The compressed and uncompressed sizes are equal because entries are stored.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        put16(central, (3u << 8) | 20);  // made on Unix
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        // Only the central record can lie about the size. The local header keeps the real one, so
        // a reader that compares the two sees them disagree.
        put32(central, e.declared_size.value_or(size));
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // S_IFREG | 0644 is octal 0100644, which is 0x81A4, so this writes 0x81A40000. The low DOS
        // attribute half stays zero.
        put32(central, e.unix_mode << 16);
        put32(central, offset);
        central += e.name;
    }
    auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // This archive is a single disk, so the count on this disk equals the total count.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

inline void write_raw_zip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement. A failed open writes
    // nothing and reports nothing.
    std::ofstream(path, std::ios::binary) << raw_zip_bytes(entries);
}

}  // namespace vorn::testing
