#pragma once
// The launcher's composition: the core's start-up, the application context, then the window on the
// calling (main) thread. `vorn-launcher` runs it as it is; the screenshot tour runs the same with hooks.
#include <functional>

#include "shell/gtk/gtk_shell.h"

namespace vorn {

struct LauncherHooks {
    GtkShell::Hooks shell;                         // handed to the window
    std::function<void(GtkShell&)> shell_created;  // called once the shell exists, before its loop runs
};

// Ends the process: with the window's exit code, or with a line on standard error and
// `kStartupFailureExitCode` when the core, the context or the window cannot start. A start on a data folder
// that another launcher uses brings that launcher forward, or says so in a small window, and ends.
[[noreturn]] void run_launcher(int argc, char** argv, LauncherHooks hooks = {});

}  // namespace vorn
