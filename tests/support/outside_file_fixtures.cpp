#include "support/outside_file_fixtures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_home.h"

namespace vorn::testing {

void make_fifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path.string());
}

void link_to_zero_device(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink("/dev/zero", path);
}

std::filesystem::path make_deep_folder(const std::filesystem::path& parent, int depth) {
    auto path = parent / "deep";
    std::filesystem::create_directories(path);
    for (int i = 0; i < depth; ++i) {
        // Empty folders beside each level: a listing that is still open when the walk goes down stays open
        // (were "d" alone, or last, an iterator would be at its end and closed already).
        const std::string down = "d" + std::to_string(i);  // names that vary, so their listing order does too
        for (const std::string sibling :
             {down, std::string("a"), std::string("b"), std::string("e"), std::string("f")})
            std::filesystem::create_directory(path / sibling);
        path /= down;
    }
    return path;
}

std::vector<std::filesystem::path> make_files_beside_deep_folder(const std::filesystem::path& folder,
                                                                 int count, std::size_t size) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder / ("f" + std::to_string(i)));
        write_file(files.back(), std::string(size, 'x'));
    }
    files.push_back(make_deep_folder(folder) / "bottom");
    write_file(files.back(), std::string(size, 'x'));
    return files;
}

std::set<std::string> regular_files_below(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files.insert(entry.path().lexically_relative(root).generic_string());
    }
    return files;
}

FewFreeDescriptors::FewFreeDescriptors(int free) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    old_soft_ = limit.rlim_cur;
    // New descriptors take the lowest free numbers, and only numbers below the limit: the limit is set just
    // past the `free` lowest numbers not in use (open ones may leave gaps).
    std::set<int> open;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
         it != std::filesystem::directory_iterator(); ++it)
        open.insert(std::stoi(it->path().filename().string()));
    int number = 0;
    for (int left = free;; ++number) {
        // The listing's own descriptor is closed by now.
        const bool in_use = open.count(number) != 0 && ::fcntl(number, F_GETFD) != -1;
        if (in_use) continue;
        if (left-- == 0) break;
    }
    limit.rlim_cur = static_cast<rlim_t>(number);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FewFreeDescriptors::~FewFreeDescriptors() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_soft_);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool answers_within(const std::function<void()>& body, const std::vector<std::filesystem::path>& fifos,
                    std::chrono::milliseconds limit) {
    std::promise<void> returned;
    auto done = returned.get_future();
    std::thread worker([&] {
        body();
        returned.set_value();
    });
    const bool in_time = done.wait_for(limit) == std::future_status::ready;
    // Unblock a reader waiting in open() or read() on a pipe: a writer that appears and leaves gives it
    // the end of the file. Repeated until the body returns, as the code may open the next pipe afterwards.
    if (!in_time) {
        do {
            for (const auto& fifo : fifos) {
                int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        } while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    }
    worker.join();
    return in_time;
}

}  // namespace vorn::testing
