#include "java/java_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "base/utf8.h"
#include "lib/text_case.h"
#include "platform/process.h"
#include "platform/unique_fd.h"

namespace vorn {
namespace {

// Only the start of each stream matters; a runtime that floods its output is not stored whole.
constexpr std::size_t kKeptOutputBytes = 1 << 20;

// An unsigned 32-bit decimal: an optional "+", then digits only.
std::optional<std::uint32_t> parse_number(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_version(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '-' || text[i] == '.' || text[i] == '_') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

struct Captured {
    std::string out;
    std::string err;
    bool finished = false;  // both streams reached their end in time
};

// Reads both pipes together (a full pipe on one side must not stall the other) until both end or
// the time is up.
Captured read_both(int out_fd, int err_fd, std::chrono::milliseconds time_limit) {
    Captured captured;
    auto deadline = std::chrono::steady_clock::now() + time_limit;
    int fds[2] = {out_fd, err_fd};
    std::string* sinks[2] = {&captured.out, &captured.err};
    char buffer[8192];
    while (fds[0] >= 0 || fds[1] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return captured;
        pollfd polls[2];
        int count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0) continue;
            polls[count] = {fds[i], POLLIN, 0};
            which[count++] = i;
        }
        int ready = ::poll(polls, static_cast<nfds_t>(count), static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) return captured;
        for (int k = 0; ready > 0 && k < count; ++k) {
            if (polls[k].revents == 0) continue;
            int i = which[k];
            ssize_t n = ::read(fds[i], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i] = -1;  // end of stream (or a broken one)
                continue;
            }
            std::string& sink = *sinks[i];
            if (sink.size() < kKeptOutputBytes) {
                sink.append(buffer, std::min(static_cast<std::size_t>(n), kKeptOutputBytes - sink.size()));
            }
        }
    }
    captured.finished = true;
    return captured;
}

}  // namespace

std::optional<JavaProbe> parse_java_version_output(std::string_view err, std::string_view out) {
    std::string text = utf8_lossy(err) + "\n" + utf8_lossy(out);
    std::string_view view(text);
    std::string_view first_line = view.substr(0, view.find('\n'));
    if (!first_line.empty() && first_line.back() == '\r') first_line.remove_suffix(1);

    auto open = view.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    auto close = view.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    auto pieces = split_version(view.substr(open + 1, close - open - 1));

    auto first = parse_number(pieces[0]);
    if (!first) return std::nullopt;
    std::uint32_t major = *first;
    if (major == 1) {
        // The old scheme: "1.8.0_392" is Java 8.
        if (pieces.size() < 2) return std::nullopt;
        auto second = parse_number(pieces[1]);
        if (!second) return std::nullopt;
        major = *second;
    }
    return JavaProbe{major, std::string(trim_unicode_whitespace(first_line))};
}

std::optional<JavaProbe> probe_java(ProcessStarter& processes, const std::filesystem::path& java,
                                    std::chrono::milliseconds time_limit) {
    SpawnOptions options;
    options.argv = {java.string(), "-version"};
    options.capture_stdout = true;
    options.capture_stderr = true;
    options.new_session = true;  // its own process group, so a time-out can end all of it
    auto started = processes.start(options);
    if (!started) return std::nullopt;
    auto& child = *started.value();
    UniqueFd out{child.take_stdout()};
    UniqueFd err{child.take_stderr()};
    Captured captured = read_both(out.fd, err.fd, time_limit);
    if (!captured.finished) {
        (void)child.kill_group();
        return std::nullopt;
    }
    // Both streams have ended, so it is exiting; a child that lingers past that still gets its limit.
    auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (!child.try_wait()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            (void)child.kill_group();
            return std::nullopt;
        }
        ::usleep(1000);
    }
    return parse_java_version_output(captured.err, captured.out);
}

}  // namespace vorn
