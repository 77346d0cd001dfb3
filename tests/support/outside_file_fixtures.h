#pragma once
// Files a player's folders may hold in place of ordinary ones, for tests: named pipes and links to an
// endless device, and a bounded call that fails a test instead of hanging it when code waits on such a file.
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorn::testing {

// A named pipe at `path` (parents created); nothing ever writes to it.
void make_fifo(const std::filesystem::path& path);
// A symbolic link at `path` to the zero device (parents created).
void link_to_zero_device(const std::filesystem::path& path);

// A chain of `depth` nested folders "d0", "d1", ... at `parent`/"deep", each level with empty folders beside
// it, deeper than a walk that held a descriptor per level could hold open under a `FewFreeDescriptors` limit.
// Answers the deepest folder.
std::filesystem::path make_deep_folder(const std::filesystem::path& parent, int depth = 64);

// `count` files of `size` bytes ("f0", "f1", ...) beside a deep folder in `folder`, and one more,
// "bottom", of `size` bytes at the deep folder's bottom. Answers the paths of all of them.
std::vector<std::filesystem::path> make_files_beside_deep_folder(const std::filesystem::path& folder,
                                                                 int count = 10, std::size_t size = 1);

// The regular files at any depth below `root`, relative to it and "/"-separated.
std::set<std::string> regular_files_below(const std::filesystem::path& root);

// While it lives, the process may open only `free` more descriptors than it holds now, so code that holds
// one descriptor per level of a deep folder fails part-way (EMFILE), and with none free every open fails:
// an error other than a refused permission, which root cannot dodge.
class FewFreeDescriptors {
  public:
    explicit FewFreeDescriptors(int free = 16);
    ~FewFreeDescriptors();
    FewFreeDescriptors(const FewFreeDescriptors&) = delete;
    FewFreeDescriptors& operator=(const FewFreeDescriptors&) = delete;

  private:
    unsigned long long old_soft_ = 0;
};

// Runs `body` on its own thread. True when it returned within `limit`; otherwise false, after the pipes in
// `fifos` have been given a writer that closes at once (so a reader stuck on them ends and the thread
// can be joined).
bool answers_within(const std::function<void()>& body, const std::vector<std::filesystem::path>& fifos,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace vorn::testing
