#pragma once
// The window shell on GTK 3 and WebKitGTK: one frameless window hosting the web view, the embedded
// front end served through the "vorn" URI scheme, and the bridge wired to the page.
#include <functional>
#include <memory>
#include <string>

#include "lib/command_handler.h"
#include "shell/core/app_context.h"
#include "shell/core/page_events.h"
#include "shell/core/page_outbox.h"
#include "shell/core/shell_host.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace vorn {

// Queues a task for the GTK main thread; callable from any thread, never runs the task on the spot.
void post_to_ui(std::function<void()> task);

// Makes the embedded logo the icon of `window` and of every later window of the process.
void set_window_icon(const AppContext& context, GtkWidget* window);

// The content security policy of the page.
std::string_view page_content_security_policy();

class GtkShell {
public:
    struct Hooks {
        // Called on the main thread once the window and its web view exist (tests look at them).
        std::function<void(GtkWidget* window, WebKitWebView* view)> window_created;
    };

    GtkShell(const AppContext& context, CommandHandler& commands, PageEvents& events, PageOutbox& outbox,
             UrlOpener& opener, Hooks hooks = {});
    ~GtkShell();
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    // Initialises GTK, creates the window and runs the event loop on the calling (main) thread until the
    // window closes or an exit is requested. With an `application_id` the window comes forward when a
    // second start asks under that id (single_instance.h). Returns the exit code, or an error when the
    // window system cannot be started.
    Result<int> run(int& argc, char**& argv, const std::string& application_id = {});

    // Any thread: ends the event loop with `code`.
    void request_exit(int code);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorn
