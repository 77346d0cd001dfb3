// Runs the real shell window (under Xvfb) with a recording dispatcher and checks it from the outside.
//
//   vorn-window-probe front-end SCREENSHOT.png   the embedded front end: window size, screenshot, first command
//   vorn-window-probe bridge                     a test page that exercises the bridge from inside the page
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command_handler.h"
#include "shell/core/app_context.h"
#include "shell/core/page_events.h"
#include "shell/core/page_outbox.h"
#include "shell/embedded_front_end.h"
#include "shell/gtk/gtk_shell.h"

namespace vorn {
// This is the asset table for the bridge test page, which main loads instead of the embedded front
// end in `bridge` mode.
AssetTable bridge_test_page();
}

namespace {

using nlohmann::json;

// The count of failed checks; every exit path in main derives its exit code from it.
int failures = 0;

// Prints one line per check and counts failures without stopping, so the checks that follow still
// report.
void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// `opened` is guarded by `mutex`, which ProbeCommands also takes when it answers `opened_urls`.
class RecordingOpener final : public vorn::UrlOpener {
public:
    vorn::Status open_url(const std::string& url) override {
        std::lock_guard lock(mutex);
        opened.push_back(url);
        return vorn::ok_status();
    }
    std::mutex mutex;
    std::vector<std::string> opened;
};

// Stands in for the dispatcher: records every call and answers as the test page expects.
class ProbeCommands final : public vorn::CommandHandler {
public:
    ProbeCommands(vorn::EventSink& events, RecordingOpener& opener) : events_(events), opener_(opener) {}

    // Runs before each command is answered, on whatever thread calls `call`; main's handler
    // therefore hands its GTK work to post_to_ui.
    std::function<void(const std::string& name, const std::string& args)> on_call;

    // Every name except `not_a_command` counts as known. Names with no branch below are still
    // accepted and get a failure reply.
    bool has_command(std::string_view name) const override { return name != "not_a_command"; }

    void call(std::string name, std::string args, vorn::ReplyFn reply) override {
        if (on_call) on_call(name, args);
        if (name == "echo") {
            // The args JSON comes back unchanged as the reply payload.
            reply({true, args});
        } else if (name == "fail") {
            reply({false, "Instance not found"});
        } else if (name == "emit_ticks") {
            // Two worker threads emit interleaved; each keeps its own order.
            auto count = json::parse(args).value("count", 0);
            // The emission runs on a detached thread so `call` returns at once. The reply,
            // captured by value, is sent only after both workers have joined and the last event is
            // emitted.
            std::thread([this, count, reply] {
                std::vector<std::thread> workers;
                for (int t = 0; t < 2; ++t) {
                    workers.emplace_back([this, t, count] {
                        for (int i = 0; i < count; ++i) events_.emit("tick", json{{"t", t}, {"i", i}}.dump());
                    });
                }
                for (auto& w : workers) w.join();
                // This event has no listener in the page and is emitted after every tick.
                events_.emit("not-listened", "{}");
                reply({true, "null"});
            }).detach();
        } else if (name == "opened_urls") {
            std::lock_guard lock(opener_.mutex);
            // The opened URLs go back as a JSON array of strings, read under the opener's lock.
            reply({true, json(opener_.opened).dump()});
        } else {
            reply({false, "The probe has no command " + name});
        }
    }

private:
    vorn::EventSink& events_;
    RecordingOpener& opener_;
};

// Share of the most frequent colour and the number of distinct colours in a region of a screenshot.
std::pair<double, std::size_t> colour_spread(GdkPixbuf* shot, int x, int y, int width, int height) {
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    std::map<std::uint32_t, std::size_t> counts;
    // Samples every second pixel in both directions, so a 1220 x 760 region gives 610 x 380 =
    // 231800 samples. Each sample is keyed by its first three channels, so alpha is ignored. The
    // caller must keep the region inside the image.
    for (int row = y; row < y + height; row += 2) {
        for (int col = x; col < x + width; col += 2) {
            const guchar* p = pixels + row * stride + col * channels;
            ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
        }
    }
    std::size_t total = 0, top = 0;
    for (auto& [colour, n] : counts) {
        total += n;
        top = std::max(top, n);
    }
    // An empty region reports a top share of 1.0, which screenshot_taken's 0.9 threshold treats as
    // blank.
    return {total ? static_cast<double>(top) / total : 1.0, counts.size()};
}

// Offers the view a context menu of a few engine items for a hit of the given kind, as a right click does.
// Gives whether the menu was suppressed and the actions left in it.
std::pair<bool, std::vector<int>> offer_context_menu(WebKitWebView* view, guint context) {
    // Six stock actions are appended, so a menu the shell leaves alone still has six items, which
    // the VORN_DEVTOOLS check expects.
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
                        WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}) {
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
    }
    // The hit-test result carries only the given context flags, standing for what lay under the
    // pointer.
    auto* hit = WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", context, nullptr));
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    gboolean suppressed = FALSE;
    // Emitting the signal runs the view's handlers, which may remove items or suppress the menu;
    // the last argument receives that boolean.
    g_signal_emit_by_name(view, "context-menu", menu, event, hit, &suppressed);
    std::vector<int> left;
    // The stock action of each remaining item is read back in order, so the checks compare exact
    // sequences.
    for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
        left.push_back(webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(it->data)));
    }
    gdk_event_free(event);
    g_object_unref(hit);
    g_object_unref(menu);
    return {suppressed != FALSE, left};
}

void check_context_menus(WebKitWebView* view) {
#ifdef VORN_DEVTOOLS
    auto [suppressed, left] = offer_context_menu(view, WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT);
    check(!suppressed && left.size() == 6, "the engine's context menu stays in debug builds");
#else
    auto [page_suppressed, page_left] = offer_context_menu(view, WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT);
    check(page_suppressed, "a right click on the page shows no engine menu (release build)");
    auto [field_suppressed, field_left] = offer_context_menu(
        view, WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE);
    check(!field_suppressed && field_left == std::vector<int>{WEBKIT_CONTEXT_MENU_ACTION_CUT,
                                                              WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                              WEBKIT_CONTEXT_MENU_ACTION_PASTE},
          "a text field keeps cut, copy and paste only");
    auto [text_suppressed, text_left] = offer_context_menu(
        view, WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION);
    check(!text_suppressed && text_left == std::vector<int>{WEBKIT_CONTEXT_MENU_ACTION_COPY},
          "selected text keeps copy only");
#endif
}

struct Probe {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    vorn::GtkShell* shell = nullptr;
    std::string screenshot;  // this run's own file; copied to `keep_as` once it shows the window
    std::string keep_as;
    // Atomic because `on_call` may run off the UI thread; only the first exchange sees false.
    std::atomic<bool> first_command_seen = false;
    std::string first_command;
    // Both deadlines are monotonic microseconds.
    gint64 shot_deadline = 0;
    gint64 resize_deadline = 0;
};

gboolean look_at_window(gpointer data);
void screenshot_taken(GPid pid, gint status, gpointer data);

// Runs once, on the UI thread, after the page's first command, and starts the screenshot cycle
// that ends in the resize check and the exit.
void inspect_front_end(Probe& probe) {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(probe.window), &width, &height);
    check(width == 1220 && height == 760, "window is 1220 x 760 (got " + std::to_string(width) + " x " +
                                              std::to_string(height) + ")");
    GdkWindow* gdk = gtk_widget_get_window(probe.window);
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    GdkRectangle screen{};
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    // The centring check allows one pixel of rounding; on a 1920 x 1080 monitor the origin must
    // lie within 1 of (350, 160).
    check(std::abs(x - (screen.width - 1220) / 2) <= 1 && std::abs(y - (screen.height - 760) / 2) <= 1,
          "window is centred (at " + std::to_string(x) + "," + std::to_string(y) + ")");
    check(!gtk_window_get_decorated(GTK_WINDOW(probe.window)), "window has no system frame");
    check(std::string(gtk_window_get_title(GTK_WINDOW(probe.window))) == "Vorn", "window title is Vorn");
    check(gtk_window_get_icon(GTK_WINDOW(probe.window)) != nullptr, "window icon is the logo");
#ifdef VORN_DEVTOOLS
    const bool devtools_expected = true;
#else
    const bool devtools_expected = false;
#endif
    check(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(probe.view)) == devtools_expected,
          devtools_expected ? "developer tools are on (debug build)" : "developer tools are off (release build)");
    check_context_menus(probe.view);
    const char* uri = webkit_web_view_get_uri(probe.view);
    check(uri && std::string(uri) == "vorn://app/index.html", std::string("page is vorn://app/index.html: ") +
                                                                  (uri ? uri : "(none)"));

    // The page paints in its own time: screenshots are taken until one shows the window (or time is up).
    probe.shot_deadline = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
    // look_at_window starts a capture, and screenshot_taken either schedules the next one 250 ms
    // later or moves on to the resize check.
    g_timeout_add(250, &look_at_window, &probe);
}

// Reads the screenshot; true when it could be read, with the colour spread of the window's area.
bool read_screenshot(Probe& probe, double& top_share, std::size_t& colours) {
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(probe.screenshot.c_str(), nullptr);
    if (!shot) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(probe.window), &x, &y);
    // The window's area is cut from the full-screen shot at the window's origin and clipped at the
    // image's right and bottom edges.
    std::tie(top_share, colours) = colour_spread(shot, x, y, std::min(1220, gdk_pixbuf_get_width(shot) - x),
                                                 std::min(760, gdk_pixbuf_get_height(shot) - y));
    g_object_unref(shot);
    return true;
}

// Leaves the screenshot where the build keeps it, whole: written beside it, then renamed over it.
void keep_screenshot(const Probe& probe) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = probe.keep_as;
    // The process id in the temporary name keeps probes that share a target apart, and renaming
    // within the same folder replaces the target in one step.
    const fs::path part = target.string() + "." + std::to_string(::getpid()) + ".tmp";
    fs::copy_file(probe.screenshot, part, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(part, target, error);
    check(!error, "the screenshot is kept as " + probe.keep_as + (error ? ": " + error.message() : ""));
}

// Starts `import` without blocking the main loop (the window must keep painting meanwhile); its end is
// judged in screenshot_taken.
gboolean look_at_window(gpointer data) {
    auto& probe = *static_cast<Probe*>(data);
    // `import -window root` grabs the whole screen into this run's working file.
    gchar* argv[] = {const_cast<gchar*>("import"), const_cast<gchar*>("-window"), const_cast<gchar*>("root"),
                     const_cast<gchar*>(probe.screenshot.c_str()), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the child for g_child_watch_add, which reaps it and passes on its
    // wait status.
    if (!g_spawn_async(nullptr, argv, nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                       &pid, &error)) {
        if (error) g_error_free(error);
        check(false, "import could be started");
        probe.shell->request_exit(1);
        return G_SOURCE_REMOVE;
    }
    // This timeout source ends here; screenshot_taken decides whether another attempt is
    // scheduled.
    g_child_watch_add(pid, &screenshot_taken, &probe);
    return G_SOURCE_REMOVE;
}

void screenshot_taken(GPid pid, gint status, gpointer data) {
    // The pid is released first, so every path below has already done it.
    g_spawn_close_pid(pid);
    auto& probe = *static_cast<Probe*>(data);
    double top_share = 1.0;
    std::size_t colours = 0;
    // A failed import or an unreadable file leaves `taken` false and top_share at 1.0.
    const bool taken = g_spawn_check_wait_status(status, nullptr) && read_screenshot(probe, top_share, colours);
    // Painted means no colour above 90% of the samples and more than 32 distinct colours; 200000
    // of 231800 samples in one colour is 86%, which passes the first test.
    const bool painted = taken && top_share < 0.9 && colours > 32;
    // Until the 90 s deadline an unpainted result just tries again, so only the last attempt's
    // outcome is checked.
    if (!painted && g_get_monotonic_time() < probe.shot_deadline) {
        g_timeout_add(250, &look_at_window, &probe);
        return;
    }
    check(taken, "import took a screenshot that can be read");
    check(painted, "screenshot of the window is not blank (" + std::to_string(colours) + " colours, top colour " +
                       std::to_string(static_cast<int>(top_share * 100)) + "%)");
    if (taken) keep_screenshot(probe);

    // The window refuses to shrink below its minimum size: wait until the resize has been answered.
    gtk_window_resize(GTK_WINDOW(probe.window), 400, 300);
    // After asking for 400 x 300, below the minimum, the poll waits up to 30 s for the size to
    // leave 1220 x 760.
    probe.resize_deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    g_timeout_add(50, +[](gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(p->window), &w, &h);
        // A size still at 1220 x 760 means the request has not been answered yet; after the
        // deadline that same size fails the check.
        if (w == 1220 && h == 760 && g_get_monotonic_time() < p->resize_deadline) return G_SOURCE_CONTINUE;
        check(w >= 980 && h >= 640 && !(w == 1220 && h == 760),
              "window shrinks to no less than 980 x 640 (got " + std::to_string(w) + " x " + std::to_string(h) + ")");
        // The front-end run ends here, with an exit code that counts every check made so far.
        p->shell->request_exit(failures ? 1 : 0);
        return G_SOURCE_REMOVE;
    }, &probe);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // `front-end` needs a screenshot path as its second argument, and `bridge` needs none.
    if ((mode != "front-end" || argc < 3) && mode != "bridge") {
        std::fprintf(stderr, "usage: vorn-window-probe front-end SCREENSHOT.png | bridge\n");
        return 2;
    }
    Probe probe;
    if (mode == "front-end") {
        // Screenshots go to this run's own folder (run_in_xvfb.sh gives it a private HOME), so runs side by
        // side never read each other's picture.
        probe.keep_as = argv[2];
        probe.screenshot = std::string(g_get_home_dir()) + "/window-probe.png";
    }

    // The outbox, events, opener and commands are built here and the shell is handed the same
    // objects, so events that ProbeCommands emits go to the sink the shell was given.
    vorn::PageOutbox outbox(vorn::post_to_ui);
    vorn::PageEvents events(outbox);
    RecordingOpener opener;
    ProbeCommands commands(events, opener);
    // The mode only picks the asset table; the window and dispatcher are the same in both.
    vorn::AppContext context =
        vorn::build_app_context(mode == "bridge" ? vorn::bridge_test_page() : vorn::embedded_front_end());

    vorn::GtkShell::Hooks hooks;
    hooks.window_created = [&](GtkWidget* window, WebKitWebView* view) {
        probe.window = window;
        probe.view = view;
    };
    vorn::GtkShell shell(context, commands, events, outbox, opener, hooks);
    probe.shell = &shell;

    commands.on_call = [&](const std::string& name, const std::string& args) {
        if (mode == "front-end") {
            // Only the first command starts the inspection; the exchange keeps that true even when
            // calls race.
            if (probe.first_command_seen.exchange(true)) return;
            probe.first_command = name;
            // The checks touch GTK, so they run on the UI thread; they capture `probe` by
            // reference, and it lives in main's frame.
            vorn::post_to_ui([&] {
                check(true, "the page's first command reached the dispatcher: " + probe.first_command);
                inspect_front_end(probe);
            });
        } else if (name == "report") {
            // Parsing does not throw; a malformed report becomes a discarded value that fails the
            // is_object test below.
            json results = json::parse(args, nullptr, false);
            vorn::post_to_ui([&, results] {
                if (!results.is_object() || !results.contains("checks")) {
                    check(false, "the test page sent its report");
                } else {
                    // An entry passes only when its value is exactly true; any other value is
                    // printed after its name.
                    for (auto& [what, outcome] : results["checks"].items()) {
                        check(outcome == true, what + (outcome == true ? "" : ": " + outcome.dump()));
                    }
                }
                // Bridge mode ends as soon as the report has been checked.
                shell.request_exit(failures ? 1 : 0);
            });
        }
    };

    // The whole probe must finish within the test's time-out (300 s), so that this line says why it failed.
    g_timeout_add_seconds(240, +[](gpointer data) -> gboolean {
        // Fires after 240 s if nothing else has ended the run, and adds one failure and exit code
        // 1.
        check(false, "the probe finished in time");
        static_cast<vorn::GtkShell*>(data)->request_exit(1);
        return G_SOURCE_REMOVE;
    }, &shell);

    // On failure the result carries an error string; otherwise it holds an exit code.
    auto code = shell.run(argc, argv);
    if (!code) {
        std::fprintf(stderr, "FAIL the window could not run: %s\n", code.error().c_str());
        return 1;
    }
    // If the page never sent a command, inspect_front_end never ran, so this adds one failure for
    // it.
    if (mode == "front-end" && !probe.first_command_seen) check(false, "the page sent a command");
    std::printf("probe: %d check(s) failed\n", failures);
    std::fflush(stdout);
    // _Exit skips destructors and atexit handlers; any failed check makes the code 1, and
    // otherwise the shell's own code is returned.
    std::_Exit(failures ? 1 : *code);
}
