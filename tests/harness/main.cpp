// The command harness: the real dispatcher on the real state, JSON lines on standard input and output.
// Same data root and service-endpoint rules as the launcher (HOME, XDG_*, VORN_*_URL).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "harness_session.h"
#include "http_mode.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    std::string usage_error;
    auto http = vorn::harness::parse_http_options(argc, argv, usage_error);
    if (!usage_error.empty()) {
        std::fprintf(stderr, "%s\n", usage_error.c_str());
        return 2;
    }
    if (http) ::_exit(vorn::harness::run_http_mode(*http));

    std::ios::sync_with_stdio(false);
    std::mutex out_mutex;
    vorn::harness::LineWriter write = [&out_mutex](std::string line) {
        line += '\n';
        std::lock_guard lock(out_mutex);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };

    vorn::Platform platform;
    platform.events = std::make_shared<vorn::harness::LineEventSink>(write);
    // As the window would: the answers already written stay, then the process ends with that code.
    platform.request_exit = [&out_mutex](int code) {
        std::lock_guard lock(out_mutex);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    };
    auto core = vorn::start_core(std::move(platform));
    if (!core) {
        std::fprintf(stderr, "%s\n", core.error().c_str());
        return vorn::kStartupFailureExitCode;
    }

    vorn::harness::Session session(*core->dispatcher, write);
    std::string line;
    while (std::getline(std::cin, line)) session.handle_line(line);
    session.wait_for_answers();
    // Background tasks (exit watchers and the like) are not waited for, as when the window closes.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}
