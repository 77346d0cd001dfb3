#pragma once
// Copying the regular files of a player's folder tree: the walk of platform/folder_walk.h (it stays inside
// its folder and holds one descriptor at a time), each file copied as it was found (the same file, up to
// the size it had then). Links are neither followed nor copied, pipes and devices passed over, and folders
// that hold no file are not made.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// What a copy left out, in words a player can act on: "Skipped <path>: <why>" for each file or folder not
// copied, "<path> changed size while it was copied; its copy may be incomplete" for a file cut short, each
// path relative to the folder they are named from. Only the first few are kept and the rest counted, so a
// huge unreadable tree still gives a short answer.
class LeftOut {
  public:
    static constexpr std::size_t kNamed = 20;

    explicit LeftOut(std::filesystem::path named_from, std::size_t named = kNamed);

    void skipped(const std::filesystem::path& path, const std::string& why);
    void resized(const std::filesystem::path& path);
    // The texts kept, then "... and <K> more" when some were only counted.
    std::vector<std::string> texts() const;

  private:
    // Counts the text instead when enough are kept.
    bool full();
    std::string shown(const std::filesystem::path& path) const;

    std::filesystem::path named_from_;
    std::size_t named_;
    std::vector<std::string> texts_;
    std::uint64_t more_ = 0;
};

// What a copy of a tree did.
struct CopiedFiles {
    std::uint64_t count = 0;  // files copied whole (or as far as they were when found)
    // The first file or folder that could not be copied or looked into: "Could not copy <path>: <why>",
    // the path relative to the source root. Links, special files and files that changed size are not
    // problems: they are told to `LeftOut` only.
    std::optional<std::string> problem;
};

enum class OnCopyProblem { stop, go_on };

// Copies every regular file below `from` to the same place relative to `source_root` below `target_root`,
// replacing what is there. `from` itself (it may be a link) is entered only when it leads to a folder
// inside `within`. A file that disappears meanwhile is passed over. Everything left out or cut short is
// told to `left_out` when one is given.
CopiedFiles copy_regular_files(const std::filesystem::path& source_root, const std::filesystem::path& from,
                               const std::filesystem::path& target_root, const std::filesystem::path& within,
                               OnCopyProblem on_problem, LeftOut* left_out = nullptr);

// One file of a player's folder copied the way copy_regular_files copies each it finds: not through a link,
// only when regular, as it was found. A missing `source` is nothing to copy and no problem.
CopiedFiles copy_single_file(const std::filesystem::path& source, const std::filesystem::path& target,
                             LeftOut* left_out = nullptr);

}  // namespace vorn
