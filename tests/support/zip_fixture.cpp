/*
 * Builds a zip archive with libzip in a temporary file, reads the bytes back into a string and
 * unlinks the file. Entries are added in the given order with their names stored raw, and any
 * failure throws std::runtime_error.
 */
#include "support/zip_fixture.h"

#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vorn::test {

std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    char pattern[] = "/tmp/vorn-zip-fixture-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("zip fixture: no temporary file");
    ::close(fd);
    int err = 0;
    zip_t* zip = zip_open(pattern, ZIP_TRUNCATE, &err);
    if (zip == nullptr) throw std::runtime_error("zip fixture: cannot create archive");
    for (const auto& [name, content] : entries) {
        // With freep 0 libzip neither copies nor frees the buffer, so each content string must
        // outlive zip_close, which writes the archive; entries outlives it here.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("zip fixture: cannot add " + name);
        }
    }
    if (zip_close(zip) != 0) throw std::runtime_error("zip fixture: cannot write archive");
    std::ifstream in(pattern, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ::unlink(pattern);
    return bytes.str();
}

}  // namespace vorn::test
