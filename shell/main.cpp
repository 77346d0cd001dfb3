// vorn-launcher: start-up of the launcher core, then the window shell on the main thread.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "lib/command_handler.h"
#include "shell/core/app_context.h"
#include "shell/core/page_events.h"
#include "shell/core/page_outbox.h"
#include "shell/embedded_front_end.h"
#include "shell/gtk/gtk_shell.h"

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void stop(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

// Answers every command with the same message until the launcher core is wired in.
class UnavailableCommands final : public vorn::CommandHandler {
public:
    bool has_command(std::string_view name) const override { return !name.empty(); }
    void call(std::string, std::string, vorn::ReplyFn reply) override {
        reply({false, "The launcher core is not available in this build."});
    }
};

struct ContextJob {
    std::optional<vorn::AppContext> context;
};

void* build_context(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = vorn::build_app_context(vorn::embedded_front_end());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the generated application context panicked during creation: %s\n", e.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
    return nullptr;
}

// The application context is built on a thread of its own with an 8 MiB stack.
vorn::AppContext build_context_on_large_stack() {
    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int rc = pthread_attr_setstacksize(&attributes, kContextStack);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attributes, &build_context, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0) stop("unable to create thread with 8MiB stack", std::strerror(rc));
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

}  // namespace

int main(int argc, char** argv) {
    vorn::PageOutbox outbox(vorn::post_to_ui);
    vorn::PageEvents events(outbox);
    UnavailableCommands commands;
    vorn::XdgUrlOpener opener;

    vorn::AppContext context = build_context_on_large_stack();
    vorn::GtkShell shell(context, commands, events, outbox, opener);
    auto code = shell.run(argc, argv);
    if (!code) stop("error while running Vorn launcher", code.error());
    // Command tasks may still be running; the process ends here without unwinding them.
    std::fflush(nullptr);
    std::_Exit(*code);
}
