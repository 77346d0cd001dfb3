// Build-time generator: zips a folder into a mod archive (entries sorted, fixed time stamps, so the same
// source gives the same bytes) and writes either a C++ source that holds the archive's bytes, or the
// archive itself into a "bundled_mods" folder as an installer would place it.
// Usage: vorn-make-mod-archive INPUT_DIR OUTPUT_CPP FUNCTION_NAME
//        vorn-make-mod-archive --jar INPUT_DIR OUTPUT_JAR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr time_t kEntryTime = 1767225600;  // 2026-01-01, any fixed moment will do

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return buffer.str();
}

std::string zip_folder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) throw std::runtime_error("nothing to archive in " + folder.string());

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (target == nullptr) throw std::runtime_error("cannot create the archive buffer");
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &err);
    if (archive == nullptr) throw std::runtime_error("cannot open the archive buffer");
    std::vector<std::string> contents;
    contents.reserve(names.size());
    for (const auto& name : names) {
        contents.push_back(read_all(folder / name));
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
            throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(archive));
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(std::string("cannot write the archive: ") + zip_strerror(archive));

    std::string bytes;
    if (zip_source_open(target) != 0) throw std::runtime_error("cannot read the archive back");
    char buffer[8192];
    zip_int64_t n = 0;
    while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

[[noreturn]] void fail_errno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The launcher hands these archives to the game only when the file and its folder are writable by
// nobody but their owner, so both get their modes set outright: the builder's umask must not decide.
void write_archive(const std::string& bytes, const fs::path& target) {
    const fs::path folder = target.parent_path();
    fs::create_directories(folder);
    if (::chmod(folder.c_str(), 0755) != 0) fail_errno("cannot set the mode of " + folder.string());

    std::string temp = target.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) fail_errno("cannot create a file in " + folder.string());
    auto discard = [&](const std::string& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = err;
        fail_errno(what);
    };
    if (::fchmod(fd, 0644) != 0) discard("cannot set the mode of " + temp);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) discard("cannot write " + temp);
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        fail_errno("cannot write " + temp);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        fail_errno("cannot move the archive to " + target.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--jar") {
        try {
            write_archive(zip_folder(argv[2]), argv[3]);
        } catch (const std::exception& e) {
            std::cerr << "vorn-make-mod-archive: " << e.what() << '\n';
            return 1;
        }
        return 0;
    }
    if (argc != 4) {
        std::cerr << "usage: vorn-make-mod-archive INPUT_DIR OUTPUT_CPP FUNCTION_NAME\n"
                     "       vorn-make-mod-archive --jar INPUT_DIR OUTPUT_JAR\n";
        return 2;
    }
    try {
        const std::string bytes = zip_folder(argv[1]);
        std::ostringstream out;
        out << "// Generated by vorn-make-mod-archive from " << fs::path(argv[1]).filename().string()
            << "; do not edit.\n#include <string_view>\n\nnamespace vorn {\n\nnamespace {\n"
            << "constexpr unsigned char kBytes[" << bytes.size() << "] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 20 == 0) out << "\n    ";
            out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
        }
        out << "\n};\n}  // namespace\n\nstd::string_view " << argv[3]
            << "() {\n    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n}\n\n}  // "
               "namespace vorn\n";
        std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "vorn-make-mod-archive: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
