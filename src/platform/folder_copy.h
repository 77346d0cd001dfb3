#pragma once
// Copying the regular files of a player's folder tree: the walk of platform/folder_walk.h (it stays inside
// its folder and holds one descriptor at a time), each file copied as it was found (the same file, up to
// the size it had then). Links are neither followed nor copied, pipes and devices passed over, and folders
// that hold no file are not made.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorn {

// What a copy of a tree did.
struct CopiedFiles {
    std::uint64_t count = 0;  // files copied whole
    // The first file or folder that could not be copied or looked into: "Could not copy <path>: <why>",
    // the path relative to the source root.
    std::optional<std::string> problem;
};

enum class OnCopyProblem { stop, go_on };

// Copies every regular file below `from` to the same place relative to `source_root` below `target_root`,
// replacing what is there. `from` itself (it may be a link) is entered only when it leads to a folder
// inside `within`. A file that disappears meanwhile is passed over.
CopiedFiles copy_regular_files(const std::filesystem::path& source_root, const std::filesystem::path& from,
                               const std::filesystem::path& target_root, const std::filesystem::path& within,
                               OnCopyProblem on_problem);

}  // namespace vorn
