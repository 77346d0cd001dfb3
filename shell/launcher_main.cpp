#include "shell/launcher_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/startup.h"
#include "platform/stack_thread.h"
#include "shell/core/app_context.h"
#include "shell/core/page_events.h"
#include "shell/core/page_outbox.h"
#include "shell/core/single_instance.h"
#include "shell/embedded_front_end.h"
#include "shell/gtk/single_instance.h"

namespace vorn {

namespace {

[[noreturn]] void stop(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(kStartupFailureExitCode);
}

}  // namespace

void run_launcher(int argc, char** argv, LauncherHooks hooks) {
    // Events reach the page through the outbox from any thread; the shell exists before any command can
    // ask it to end the application.
    PageOutbox outbox(post_to_ui);
    auto events = std::make_shared<PageEvents>(outbox);
    GtkShell* shell_ptr = nullptr;

    // The application context, built on a thread with an 8 MiB stack. It touches no file.
    std::optional<AppContext> context;
    auto outcome = run_on_thread_with_stack(kEightMiB, [&context] {
        context = build_app_context(embedded_front_end());
    });
    if (!outcome) stop("unable to create thread with 8MiB stack: " + outcome.error());
    if (!outcome->completed) {
        stop("the generated application context panicked during creation: " + outcome->failure);
    }

    // The core: data folder, HTTP client, stores, state and dispatcher.
    Platform platform;
    platform.events = events;
    platform.request_exit = [&shell_ptr](int code) {
        post_to_ui([&shell_ptr, code] {
            if (shell_ptr) shell_ptr->request_exit(code);
        });
    };
    std::filesystem::path held_root;
    auto core = start_core(std::move(platform), &held_root);
    if (!core && !held_root.empty()) {
        // Another launcher uses this data folder: it comes forward, or the player is told; this start
        // opens no window of the launcher's own.
        std::fprintf(stderr, "%s\n", core.error().c_str());
        std::fflush(stderr);
        if (ask_running_launcher_forward(launcher_application_id(context->identity.identifier, held_root))) {
            std::_Exit(0);
        }
        std::_Exit(show_already_running(argc, argv, core.error(), *context) ? 0 : kStartupFailureExitCode);
    }
    if (!core) stop(core.error());

    // The shell's configuration: the URL opener with its link handling and the dispatcher as the
    // handler of the page's commands (both wired by GtkShell).
    XdgUrlOpener opener(core->state->platform.processes);

    // The window and its event loop, until the window closes or an exit is requested.
    GtkShell shell(*context, *core->dispatcher, *events, outbox, opener, std::move(hooks.shell));
    shell_ptr = &shell;
    if (hooks.shell_created) hooks.shell_created(shell);
    auto code = shell.run(argc, argv, launcher_application_id(context->identity.identifier, core->state->dirs.root));
    if (!code) stop("error while running Vorn launcher: " + code.error());
    // Command tasks may still be running; the process ends here without unwinding them.
    std::fflush(nullptr);
    std::_Exit(*code);
}

}  // namespace vorn
