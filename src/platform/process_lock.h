#pragma once
// An advisory lock (flock) on a file, held by this process for as long as the object lives. A program the
// process starts never holds it (the descriptor is close-on-exec), and it ends with the process however
// that ends: a process that was killed never keeps the next one out, as a file naming a process id would.
//
//   auto lock = ProcessLock::try_take(root / "launcher.lock");
//   if (lock.outcome() == ProcessLock::Outcome::held_elsewhere) ...
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace vorn {

class ProcessLock {
  public:
    enum class Outcome {
        taken,           // this object holds the lock
        held_elsewhere,  // another holder has it (another process, or another open of the file here)
        unavailable,     // the file cannot be opened or its file system offers no such lock; nobody holds it
    };

    // Opens `file`, made with mode 0600 when missing and never through a link, and tries the lock
    // without waiting.
    static ProcessLock try_take(const std::filesystem::path& file);

    Outcome outcome() const { return outcome_; }
    // With `unavailable`: the system's text of what failed.
    const std::string& problem() const { return problem_; }

  private:
    ProcessLock(Outcome outcome, UniqueFd fd, std::string problem)
        : outcome_(outcome), fd_(std::move(fd)), problem_(std::move(problem)) {}
    Outcome outcome_;
    UniqueFd fd_;
    std::string problem_;
};

}  // namespace vorn
