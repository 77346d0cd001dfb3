/*
 * Keeps the harness running on two pipes: the test writes command lines to its standard input, and
 * a reader thread splits its standard output into lines. The thread parses each line and appends
 * it to a shared list under `mutex_`, then wakes `changed_`. `wait_for` and `answer` sleep on that
 * condition until a matching line appears. `finish` closes the input so the harness sees end of
 * input, reaps it, and joins the reader, which stops at end of output. `kill` and the destructor
 * both end in `finish`.
 */
#include "support/live_harness.h"

#include "support/harness_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vorn::test {

LiveHarness::LiveHarness(const std::string& harness, const std::vector<std::pair<std::string, std::string>>& env,
                         const std::filesystem::path& working_dir) {
    int in[2];
    int out[2];
    // With close-on-exec, the child holds no stray copy of a pipe end. The `dup2` onto 0 and 1
    // clears the flag on just those two.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("harness: no pipes");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    try {
        pid_ = spawn_child({harness}, env, actions);
    } catch (...) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("harness: cannot start " + harness);
    }
    input_ = in[1];
    output_ = out[0];
    // The thread starts last, once `output_` is set.
    reader_ = std::thread([this] { read_output(); });
}

LiveHarness::~LiveHarness() { finish(); }

void LiveHarness::read_output() {
    std::string pending;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file: the harness closed its output or ended. An error also ends the
        // loop.
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        std::vector<nlohmann::json> parsed;
        // A trailing partial line stays in `pending` until its newline arrives. For example, a
        // read of `{"a":1}\n{"b"` parses the first line and keeps `{"b"`.
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
            parsed.push_back(nlohmann::json::parse(pending.substr(start, nl - start), nullptr, false));
            start = nl + 1;
        }
        pending.erase(0, start);
        // The lock is taken once per read rather than once per line.
        if (!parsed.empty()) {
            std::lock_guard lock(mutex_);
            for (auto& line : parsed) lines_.push_back(std::move(line));
            changed_.notify_all();
        }
    }
    ::close(output_);
}

void LiveHarness::send(const std::string& line) {
    std::string text = line + "\n";
    for (std::size_t at = 0; at < text.size();) {
        ssize_t put = ::write(input_, text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) continue;
        // A write that makes no progress, or fails with anything but EINTR, means the harness no
        // longer reads.
        if (put <= 0) throw std::runtime_error("harness: input closed");
        at += static_cast<std::size_t>(put);
    }
}

bool LiveHarness::wait_for(const std::function<bool(const nlohmann::json&)>& match, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    std::size_t seen = 0;
    // `seen` survives wakeups, so each line is tested once. The predicate also runs before any
    // sleep, so lines that have already arrived match at once.
    return changed_.wait_for(lock, limit, [&] {
        for (; seen < lines_.size(); ++seen) {
            if (match(lines_[seen])) return true;
        }
        return false;
    });
}

nlohmann::json LiveHarness::answer(int id, std::chrono::seconds limit) {
    auto is_answer = [id](const nlohmann::json& line) {
        return line.is_object() && line.contains("id") && line["id"] == id;
    };
    if (!wait_for(is_answer, limit)) return nullptr;
    // The lock was released after the wait, but lines are only ever appended. The match is still
    // there, and the search gives the first answer for `id`.
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (is_answer(line)) return line;
    }
    return nullptr;
}

std::vector<nlohmann::json> LiveHarness::lines() {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<nlohmann::json> LiveHarness::events(const std::string& name) {
    std::vector<nlohmann::json> out;
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (line.is_object() && line.contains("event") && line["event"] == name) out.push_back(line["payload"]);
    }
    return out;
}

void LiveHarness::kill() {
    // The kill happens only while the child is not yet reaped, then `finish` reaps it.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    finish();
}

int LiveHarness::finish() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    if (pid_ > 0) {
        // Resetting `pid_` makes later calls skip the wait and return the same `exit_code_`.
        exit_code_ = wait_child(pid_);
        pid_ = -1;
    }
    // The reader is joined after the child is reaped. It ends once every holder of the output
    // pipe's write end has closed it.
    if (reader_.joinable()) reader_.join();
    return exit_code_;
}

}  // namespace vorn::test
