// The real launcher (core, dispatcher, GTK window, embedded front end) driven through a tour of its screens
// for review: a script run in the page clicks its way from screen to screen, and after each step the window
// is captured once its pixels have settled.
//
//   vorn-screenshot-tour TOUR.js OUT_DIR
//
// TOUR.js defines `window.__vornTour.step(index)`, which does one step and answers {shot: NAME},
// {resize: [WIDTH, HEIGHT]}, {next: true} (nothing to capture) or {done: true}; a failed step rejects with its reason. Each shot is kept as
// OUT_DIR/NAME.png. Run it under run_in_xvfb.sh (see screenshots.sh).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.h"
#include "shell/launcher_main.h"

namespace {

using nlohmann::json;

struct Tour {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    vorn::GtkShell* shell = nullptr;
    std::string script;
    std::string out_dir;
    int index = 0;
    int shots = 0;
    bool started = false;
    // Waiting for pixels to settle.
    std::string shot_name;
    GdkPixbuf* last = nullptr;
    int same = 0;
    gint64 deadline = 0;
    // Waiting for a resize.
    int want_width = 0, want_height = 0;
};

void fail(Tour& tour, const std::string& what) {
    std::fprintf(stderr, "FAIL %s\n", what.c_str());
    tour.shell->request_exit(1);
}

void run_step(Tour& tour);

bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
    if (!a || !b) return false;
    if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) || gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b) ||
        gdk_pixbuf_get_rowstride(a) != gdk_pixbuf_get_rowstride(b)) {
        return false;
    }
    return std::memcmp(gdk_pixbuf_read_pixels(a), gdk_pixbuf_read_pixels(b),
                       gdk_pixbuf_get_byte_length(a)) == 0;
}

// Captures the window until three captures in a row are equal (the page has finished painting), then saves.
gboolean capture(gpointer data) {
    auto& tour = *static_cast<Tour*>(data);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(tour.window), &width, &height);
    GdkPixbuf* now = gdk_pixbuf_get_from_window(gtk_widget_get_window(tour.window), 0, 0, width, height);
    if (!now) {
        fail(tour, "the window could not be captured");
        return G_SOURCE_REMOVE;
    }
    tour.same = same_pixels(tour.last, now) ? tour.same + 1 : 0;
    if (tour.last) g_object_unref(tour.last);
    tour.last = now;
    const bool timed_out = g_get_monotonic_time() > tour.deadline;
    if (tour.same < 2 && !timed_out) return G_SOURCE_CONTINUE;

    const std::string path = tour.out_dir + "/" + tour.shot_name + ".png";
    GError* error = nullptr;
    if (!gdk_pixbuf_save(now, path.c_str(), "png", &error, nullptr)) {
        fail(tour, "could not write " + path + ": " + (error ? error->message : "?"));
        if (error) g_error_free(error);
        return G_SOURCE_REMOVE;
    }
    g_object_unref(tour.last);
    tour.last = nullptr;
    ++tour.shots;
    std::printf("%s %s (%dx%d)\n", timed_out ? "shot (still moving)" : "shot", path.c_str(), width, height);
    std::fflush(stdout);
    ++tour.index;
    run_step(tour);
    return G_SOURCE_REMOVE;
}

gboolean resized(gpointer data) {
    auto& tour = *static_cast<Tour*>(data);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(tour.window), &width, &height);
    if (width == tour.want_width && height == tour.want_height) {
        ++tour.index;
        run_step(tour);
        return G_SOURCE_REMOVE;
    }
    if (g_get_monotonic_time() > tour.deadline) {
        fail(tour, "the window did not take the size " + std::to_string(tour.want_width) + "x" +
                       std::to_string(tour.want_height) + " (it is " + std::to_string(width) + "x" +
                       std::to_string(height) + ")");
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void step_answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto& tour = *static_cast<Tour*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        fail(tour, "step " + std::to_string(tour.index) + ": " + (error ? error->message : "no answer"));
        if (error) g_error_free(error);
        return;
    }
    gchar* text = jsc_value_to_string(value);
    json answer = json::parse(text ? text : "", nullptr, false);
    g_free(text);
    g_object_unref(value);

    if (answer.is_object() && answer.value("done", false)) {
        std::printf("%d screenshots in %s\n", tour.shots, tour.out_dir.c_str());
        tour.shell->request_exit(0);
    } else if (answer.is_object() && answer.value("next", false)) {
        ++tour.index;
        run_step(tour);
    } else if (answer.is_object() && answer.contains("shot")) {
        tour.shot_name = answer["shot"].get<std::string>();
        tour.same = 0;
        tour.deadline = g_get_monotonic_time() + 6 * G_USEC_PER_SEC;
        g_timeout_add(120, &capture, &tour);
    } else if (answer.is_object() && answer.contains("resize")) {
        tour.want_width = answer["resize"][0].get<int>();
        tour.want_height = answer["resize"][1].get<int>();
        gtk_window_move(GTK_WINDOW(tour.window), 0, 0);
        gtk_window_resize(GTK_WINDOW(tour.window), tour.want_width, tour.want_height);
        tour.deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        g_timeout_add(50, &resized, &tour);
    } else {
        fail(tour, "step " + std::to_string(tour.index) + " answered " + answer.dump());
    }
}

void run_step(Tour& tour) {
    // The tour script is defined once in the page, then each call runs one step.
    const std::string body = "if (!window.__vornTour) {\n" + tour.script +
                             "\n}\nreturn JSON.stringify(await window.__vornTour.step(index));";
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "index", "i", tour.index);
    webkit_web_view_call_async_javascript_function(tour.view, body.c_str(), static_cast<gssize>(body.size()),
                                                   g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                   &step_answered, &tour);
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& tour = *static_cast<Tour*>(data);
    if (event != WEBKIT_LOAD_FINISHED || tour.started) return;
    tour.started = true;
    gtk_window_move(GTK_WINDOW(tour.window), 0, 0);
    run_step(tour);
}

[[noreturn]] void stop(const std::string& line) {
    std::fprintf(stderr, "FAIL %s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn-screenshot-tour TOUR.js OUT_DIR\n");
        return 2;
    }
    Tour tour;
    {
        std::ifstream in(argv[1]);
        if (!in) stop(std::string("cannot read ") + argv[1]);
        std::stringstream text;
        text << in.rdbuf();
        tour.script = text.str();
    }
    tour.out_dir = argv[2];

    // The whole tour must end within the test's time-out (600 s), so that this line says where it stood.
    g_timeout_add_seconds(540, +[](gpointer data) -> gboolean {
        auto& t = *static_cast<Tour*>(data);
        fail(t, "the tour did not finish in 9 minutes (at step " + std::to_string(t.index) + ")");
        return G_SOURCE_REMOVE;
    }, &tour);

    // The launcher's own composition, with hooks that hand the tour its window and shell.
    vorn::LauncherHooks hooks;
    hooks.shell.window_created = [&tour](GtkWidget* window, WebKitWebView* view) {
        tour.window = window;
        tour.view = view;
        g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed), &tour);
    };
    hooks.shell_created = [&tour](vorn::GtkShell& shell) { tour.shell = &shell; };
    vorn::run_launcher(argc, argv, std::move(hooks));
}
