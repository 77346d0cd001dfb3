/*
 * Hosts the page in a WebKitGTK web view inside one GTK window built from the first window
 * configuration. The view loads the embedded files through the app scheme, receives the two bridge
 * scripts and keeps navigation on the app origin. Script messages from the relay go to the Bridge,
 * and outbox batches come back as a call to __vornDeliver evaluated in the bridge's script world.
 * Impl also serves as the ShellHost, so window controls and file dialogs act on this window. run
 * sets up GTK, creates the window and runs the main loop until the window is destroyed or
 * request_exit quits it.
 */
#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#undef Status  // Xlib defines it as a macro; ours is vorn::Status
#endif
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "shell/core/bridge.h"
#include "shell/core/bridge_script.h"
#include "shell/core/urls.h"
#include "shell/gtk/single_instance.h"

namespace vorn {
namespace {

// Width of the invisible strips along the window's edges that resize it, and of the corner squares.
constexpr int kResizeBorder = 5;
constexpr int kResizeCorner = 12;

// Runs a task posted by post_to_ui once; G_SOURCE_REMOVE removes the idle source, and GLib then
// calls delete_posted to free the heap copy.
gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// A glob that matches the extension in any letter case ("*.[mM][rR][pP][aA][cC][kK]").
std::string extension_glob(const std::string& extension) {
    // Each letter becomes a bracket pair so the pattern ignores case, and glob metacharacters are
    // escaped with a backslash. Example: "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
    std::string glob = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(c));
            glob += static_cast<char>(std::toupper(c));
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            glob += '\\';
            glob += static_cast<char>(c);
        } else {
            glob += static_cast<char>(c);
        }
    }
    return glob;
}

// Whether a client-side frame gets its drop shadow: a compositor must run, and on X11 the window manager must
// honour the frame extents (otherwise GTK falls back to a solid border).
bool shadows_supported(GdkScreen* screen) {
    // Without a compositor there is nothing to draw a shadow with.
    if (!gdk_screen_is_composited(screen)) return false;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_SCREEN(screen)) {
        return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS"));
    }
#endif
    // Other backends get shadows whenever the screen is composited.
    return true;
}

// Takes ownership of a GLib-allocated string, frees it and maps null to an empty text.
std::string take_gchar(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

}  // namespace

// A missing icon key or asset leaves the window without an icon and reports nothing. The same
// image also becomes the default icon for windows opened later without one of their own.
void set_window_icon(const AppContext& context, GtkWidget* window) {
    if (context.icon_key.empty()) return;
    auto icon = serve_asset(context.assets, context.icon_key);
    if (!icon) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The loader is fed the whole file at once. Close is needed before the pixbuf is final, and it
    // is also called on the failure path before the loader is released.
    if (gdk_pixbuf_loader_write(loader, icon->body.data(), icon->body.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
            gtk_window_set_default_icon(pixbuf);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

// The task is copied to the heap and freed by delete_posted after it has run, or when the source
// goes away without running it.
void post_to_ui(std::function<void()> task) {
    // Always queued, never run on the spot: g_main_context_invoke would run it in the calling thread
    // whenever no loop owns the context (before the loop starts or after it ends).
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)), delete_posted);
}

// Sent with every embedded file. Scripts, connections and base URLs come only from the app origin;
// plugins, frames and form submission are refused; images may come from anywhere on the web.
// Inline styles are allowed, inline scripts are not.
std::string_view page_content_security_policy() {
    return "default-src 'self'; "
           "script-src 'self'; "
           "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
           "font-src 'self' data: https://fonts.gstatic.com; "
           "img-src 'self' data: blob: https: http:; "
           "connect-src 'self'; "
           "media-src 'self' data: blob:; "
           "object-src 'none'; "
           "frame-src 'none'; "
           "base-uri 'self'; "
           "form-action 'none'";
}

// Holds all the window-side state. The stored references (context, commands, events, outbox,
// opener) are not owned and must outlive the shell; bridge gets *this as its ShellHost.
struct GtkShell::Impl final : ShellHost {
    const AppContext& context;
    const WindowConfig& config;
    CommandHandler& commands;
    PageEvents& events;
    PageOutbox& outbox;
    UrlOpener& opener;
    Hooks hooks;
    Bridge bridge;

    // window and view are null before create_window and again after the destroy signal; deliver
    // checks view for this.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::vector<GtkWidget*> resize_handles;
    std::unique_ptr<ApplicationIdOwner> application_id;
    // The value run returns; it stays 0 unless request_exit sets it.
    int exit_code = 0;
    // True only while gtk_main runs, so gtk_main_quit is not called outside the loop.
    bool running = false;
    // Monotonic time, in microseconds, of the last automatic reload after the web process died.
    gint64 last_reload = 0;

    // begin_move_drag needs the button, the root coordinates and the timestamp of the press that
    // is still held.
    struct Press {
        guint button;
        gint root_x;
        gint root_y;
        guint32 time;
    };
    // Set by remember_press on the web view; cleared on release and after a drag has started.
    std::optional<Press> last_press;

    Impl(const AppContext& ctx, CommandHandler& cmds, PageEvents& evts, PageOutbox& box, UrlOpener& open, Hooks h)
        : context(ctx), config(ctx.windows.front()), commands(cmds), events(evts), outbox(box), opener(open),
          hooks(std::move(h)), bridge(ctx.permissions, cmds, *this, open, evts, box) {}

    // ---- ShellHost: what the page's shell operations do to the window ----

    void minimize() override { gtk_window_iconify(GTK_WINDOW(window)); }

    void toggle_maximize() override {
        if (gtk_window_is_maximized(GTK_WINDOW(window))) {
            gtk_window_unmaximize(GTK_WINDOW(window));
        } else {
            gtk_window_maximize(GTK_WINDOW(window));
        }
    }

    void close() override { gtk_window_close(GTK_WINDOW(window)); }

    // The press is reset after use, so a second call for the same press does nothing.
    void start_dragging() override {
        // The move has to start from the press that is still held; a call after the release does nothing.
        if (!last_press) return;
        gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(last_press->button), last_press->root_x,
                                   last_press->root_y, last_press->time);
        last_press.reset();
    }

    void show_file_dialog(const FileDialogRequest& request, std::function<void(nlohmann::json)> done) override {
        // Save wins over directory; parse_dialog_request already clears directory for save
        // requests.
        GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
        // An empty title passes null, which leaves the dialog's default title.
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(), GTK_WINDOW(window),
                                        action, request.save ? "_Save" : "_Open", "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        gtk_file_chooser_set_select_multiple(chooser, request.multiple);
        // Local files only, so every accepted entry has a file name for
        // gtk_file_chooser_get_filename.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (request.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        for (const FileFilter& entry : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, entry.name.c_str());
            for (const std::string& extension : entry.extensions) {
                gtk_file_filter_add_pattern(filter, extension_glob(extension).c_str());
            }
            gtk_file_chooser_add_filter(chooser, filter);
        }
        // Only an absolute defaultPath chooses the start folder; a relative one only supplies the
        // file name of a save dialog. Example: "/home/a/notes.txt" opens a save dialog in /home/a
        // with the name notes.txt. An open dialog given "/home/a", an existing folder, starts
        // inside it.
        if (!request.default_path.empty()) {
            gchar* folder = g_path_get_dirname(request.default_path.c_str());
            gchar* name = g_path_get_basename(request.default_path.c_str());
            if (g_path_is_absolute(request.default_path.c_str())) {
                if (!request.save && g_file_test(request.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
                    gtk_file_chooser_set_current_folder(chooser, request.default_path.c_str());
                } else {
                    gtk_file_chooser_set_current_folder(chooser, folder);
                }
            }
            if (request.save) gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        }

        // The response handler lives on the heap as long as its signal connection. It sends the
        // answer, then drops the reference from gtk_file_chooser_native_new, which has kept the
        // dialog alive until now. An accepted multiple selection answers an array, possibly empty.
        // Otherwise the answer is one path, or null on cancel or when no file name comes back.
        auto* callback = new std::function<void(gint)>([dialog, chooser, done = std::move(done),
                                                        multiple = request.multiple](gint response) {
            nlohmann::json answer = nullptr;
            if (response == GTK_RESPONSE_ACCEPT) {
                if (multiple) {
                    answer = nlohmann::json::array();
                    GSList* files = gtk_file_chooser_get_filenames(chooser);
                    for (GSList* item = files; item; item = item->next) {
                        answer.push_back(take_gchar(static_cast<gchar*>(item->data)));
                    }
                    g_slist_free(files);
                } else if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
                    answer = take_gchar(file);
                }
            }
            done(std::move(answer));
            g_object_unref(dialog);
        });
        // The second lambda is the connection's destroy notify; it frees the handler when the
        // connection goes away with the dialog.
        g_signal_connect_data(
            dialog, "response",
            G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer data) {
                (*static_cast<std::function<void(gint)>*>(data))(response);
            }),
            callback, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(gint)>*>(data); },
            G_CONNECT_DEFAULT);
        // Returns at once; the page gets its answer only from the response handler.
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    // ---- the embedded files ----

    static void serve(WebKitURISchemeRequest* request, gpointer data) {
        // Answers each request on the app scheme from the embedded asset table. A request outside
        // the app origin fails with a not-found error, and so does any path the table cannot
        // serve.
        auto* self = static_cast<Impl*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        auto fail = [&](const std::string& text) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        };
        if (!is_app_url(uri ? uri : "")) {
            fail("Not found");
            return;
        }
        // The lookup's error text becomes the error the web view reports for the request.
        auto served = serve_asset(self->context.assets, webkit_uri_scheme_request_get_path(request));
        if (!served) {
            fail(served.error());
            return;
        }
        // The body moves to a heap vector owned by the GBytes, so the memory stays valid after
        // this function returns, for as long as the bytes are referenced.
        auto* body = new std::vector<std::uint8_t>(std::move(served->body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                                   body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        // The headers are set explicitly so that every embedded file carries the content security
        // policy and forbids type sniffing.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    std::string(page_content_security_policy()).c_str());
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // ---- navigation: the web view stays on our origin ----

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) {
        // Returning FALSE leaves response decisions, whether to show or download a loaded
        // resource, to the engine.
        auto* self = static_cast<Impl*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string uri = raw ? raw : "";
        const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // Only in-view navigation within the app origin goes ahead; a new-window request is
        // refused even for the app's own pages.
        if (!new_window && is_app_url(uri)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        // Links to the outside open in the system's browser, mail or phone program, and only when the user
        // clicked them.
        NavigationRequest request;
        request.link_clicked =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        request.new_window = new_window;
        request.user_gesture = webkit_navigation_action_is_user_gesture(action);
        request.mouse_button = webkit_navigation_action_get_mouse_button(action);
        // GDK reports Alt as MOD1.
        request.alt_or_meta = (webkit_navigation_action_get_modifiers(action) & (GDK_MOD1_MASK | GDK_META_MASK)) != 0;
        if (opens_in_system_handler(uri, request)) {
            // A failure to open is only logged, because no caller on the page is waiting for it.
            if (Status opened = self->opener.open_url(uri); !opened) {
                std::fprintf(stderr, "vorn: could not open a link: %s\n", opened.error().c_str());
            }
        }
        return TRUE;
    }

    // ---- the bridge ----

    static void message_received(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        // The sender is taken to be the view's current address when the message arrives;
        // non-string messages are ignored.
        auto* self = static_cast<Impl*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        std::string text = take_gchar(jsc_value_to_string(value));
        const char* page = webkit_web_view_get_uri(self->view);
        self->bridge.receive(self->config.label, page ? page : "", text);
    }

    // Each message text is quoted again as a JavaScript string, so the relay receives the exact
    // JSON text. The script runs in the bridge world, where the relay defines __vornDeliver, and
    // the guard skips documents where it was never installed. With no view the batch is dropped.
    void deliver(std::vector<std::string> batch) {
        if (!view) return;
        std::string script = "window.__vornDeliver && window.__vornDeliver([";
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i) script += ',';
            script += json_quote(batch[i]);
        }
        script += "]);";
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                            std::string(kBridgeWorld).c_str(), nullptr, nullptr, nullptr, nullptr);
    }

    // Committed is the point at which the new document replaces the old one.
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // A new document starts without subscriptions and gets no answer meant for the one before.
        if (event == WEBKIT_LOAD_COMMITTED) {
            static_cast<Impl*>(data)->events.reset();
            static_cast<Impl*>(data)->outbox.new_page();
        }
    }

    // The web process died (out of memory, a crash): show the page again rather than a dead window, but
    // not in a loop when it dies again at once.
    static void web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const gint64 now = g_get_monotonic_time();
        // A termination requested through the API is not followed by a reload. A second death
        // within 10 seconds of the last reload leaves the view as it is, so a page that dies at
        // once is reloaded at most once per 10 seconds.
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || now - self->last_reload < 10 * G_USEC_PER_SEC) return;
        self->last_reload = now;
        webkit_web_view_load_uri(web_view, std::string(kAppStartUrl).c_str());
    }

    // Release builds show no engine menu (back, reload, ...): text fields keep their editing actions and
    // selected text its copy; a right click anywhere else shows nothing. Debug builds keep the engine's menu
    // for the inspector.
    static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                 gpointer) {
#ifdef VORN_DEVTOOLS
        (void)menu;
        (void)hit;
        return FALSE;
#else
        // Copy and Select All stay; Cut, Paste and Delete stay only in a text field; every other
        // item is removed. If nothing is left, TRUE suppresses the menu.
        const bool editable = webkit_hit_test_result_context_is_editable(hit);
        const bool selection = webkit_hit_test_result_context_is_selection(hit);
        if (!editable && !selection) return TRUE;
        std::vector<WebKitContextMenuItem*> drop;
        for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
            auto* item = static_cast<WebKitContextMenuItem*>(it->data);
            switch (webkit_context_menu_item_get_stock_action(item)) {
                case WEBKIT_CONTEXT_MENU_ACTION_COPY:
                case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
                    break;
                case WEBKIT_CONTEXT_MENU_ACTION_CUT:
                case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
                case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
                    if (!editable) drop.push_back(item);
                    break;
                default:
                    drop.push_back(item);
            }
        }
        // Items are removed after the walk, so the list is not changed while it is being read.
        for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
        return webkit_context_menu_get_n_items(menu) == 0;
#endif
    }

    // Returns FALSE so the page still receives the click.
    static gboolean remember_press(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
            self->last_press = Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                     event->time};
        }
        return FALSE;
    }

    static gboolean forget_press(GtkWidget*, GdkEventButton*, gpointer data) {
        static_cast<Impl*>(data)->last_press.reset();
        return FALSE;
    }

    // ---- the window ----

    static void set_edge_cursor(GtkWidget* widget, gpointer) {
        // Indexed by GdkWindowEdge.
        static constexpr std::array<const char*, 8> cursors{"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                                            "e-resize",  "sw-resize", "s-resize",  "se-resize"};
        // The edge is stored plus one, so the null pointer that stands for no data is never a
        // valid edge; subtracting one gives the index into cursors.
        int edge = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "vorn-edge")) - 1;
        GdkWindow* target = gtk_widget_get_window(widget);
        GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursors[edge]);
        if (target && cursor) gdk_window_set_cursor(target, cursor);
        if (cursor) g_object_unref(cursor);
    }

    // Adds an invisible event box over the web view, aligned to one side or corner; a size of -1
    // lets it stretch along the side. Example: east gets halign END, valign FILL and a width of 5,
    // a strip down the right edge; north-west gets a 12 by 12 square at the top left.
    void add_resize_handle(GtkOverlay* overlay, GdkWindowEdge edge) {
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
        const bool west = edge == GDK_WINDOW_EDGE_WEST || edge == GDK_WINDOW_EDGE_NORTH_WEST ||
                          edge == GDK_WINDOW_EDGE_SOUTH_WEST;
        const bool east = edge == GDK_WINDOW_EDGE_EAST || edge == GDK_WINDOW_EDGE_NORTH_EAST ||
                          edge == GDK_WINDOW_EDGE_SOUTH_EAST;
        const bool north = edge == GDK_WINDOW_EDGE_NORTH || edge == GDK_WINDOW_EDGE_NORTH_WEST ||
                           edge == GDK_WINDOW_EDGE_NORTH_EAST;
        const bool south = edge == GDK_WINDOW_EDGE_SOUTH || edge == GDK_WINDOW_EDGE_SOUTH_WEST ||
                           edge == GDK_WINDOW_EDGE_SOUTH_EAST;
        const bool corner = (west || east) && (north || south);
        gtk_widget_set_halign(box, west ? GTK_ALIGN_START : east ? GTK_ALIGN_END : GTK_ALIGN_FILL);
        gtk_widget_set_valign(box, north ? GTK_ALIGN_START : south ? GTK_ALIGN_END : GTK_ALIGN_FILL);
        gtk_widget_set_size_request(box, (west || east) ? (corner ? kResizeCorner : kResizeBorder) : -1,
                                    (north || south) ? (corner ? kResizeCorner : kResizeBorder) : -1);
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
        g_object_set_data(G_OBJECT(box), "vorn-edge", GINT_TO_POINTER(static_cast<int>(edge) + 1));
        g_signal_connect(box, "realize", G_CALLBACK(&Impl::set_edge_cursor), nullptr);
        g_signal_connect(box, "button-press-event",
                         G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer data) -> gboolean {
                             // Only a single primary press starts the resize; returning TRUE keeps
                             // that press from the page.
                             if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
                             auto edge = static_cast<GdkWindowEdge>(
                                 GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "vorn-edge")) - 1);
                             gtk_window_begin_resize_drag(GTK_WINDOW(static_cast<Impl*>(data)->window), edge,
                                                          static_cast<gint>(event->button),
                                                          static_cast<gint>(event->x_root),
                                                          static_cast<gint>(event->y_root), event->time);
                             return TRUE;
                         }),
                         this);
        gtk_overlay_add_overlay(overlay, box);
        // Without this the overlay would pass pointer events through to the web view beneath.
        gtk_overlay_set_overlay_pass_through(overlay, box, FALSE);
        resize_handles.push_back(box);
    }

    static gboolean window_state_changed(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        // A maximised window has no edges to pull.
        const bool fixed = (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
        for (GtkWidget* handle : static_cast<Impl*>(data)->resize_handles) gtk_widget_set_visible(handle, !fixed);
        return FALSE;
    }

    WebKitWebView* create_web_view() {
        // An ephemeral context keeps no website data on disk.
        WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // Requests on the app scheme go to serve, with this Impl as its data.
        webkit_web_context_register_uri_scheme(web_context, std::string(kAppScheme).c_str(), &Impl::serve, this,
                                               nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
        webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const std::string origin_pattern = std::string(kAppOrigin) + "/*";
        const gchar* const allow[] = {origin_pattern.c_str(), nullptr};
        const std::string world(kBridgeWorld);
        WebKitUserScript* api = webkit_user_script_new(std::string(page_api_script()).c_str(),
                                                       WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        WebKitUserScript* relay = webkit_user_script_new_for_world(
            std::string(relay_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow, nullptr);
        webkit_user_content_manager_add_script(content, relay);
        webkit_user_content_manager_add_script(content, api);
        webkit_user_script_unref(relay);
        webkit_user_script_unref(api);
        // The handler exists only in the relay's world: page scripts and frames cannot reach it.
        const std::string signal = "script-message-received::" + std::string(kBridgeHandler);
        // The signal is connected before the handler is registered, so the handler has a receiver
        // from the moment it exists.
        g_signal_connect(content, signal.c_str(), G_CALLBACK(&Impl::message_received), this);
        webkit_user_content_manager_register_script_message_handler_in_world(
            content, std::string(kBridgeHandler).c_str(), world.c_str());

        // Developer tools are on only in devtools builds. Page script cannot open windows on its
        // own, swipes do not navigate, file URLs get no extra access, and script may use the
        // clipboard.
        WebKitSettings* settings = webkit_settings_new();
#ifdef VORN_DEVTOOLS
        webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
        webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

        auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                      "user-content-manager", content, "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_unref(content);
        g_object_unref(web_context);

        GdkRGBA background{0x0d / 255.0, 0x0c / 255.0, 0x24 / 255.0, 1.0};
        webkit_web_view_set_background_color(web_view, &background);
        g_signal_connect(web_view, "decide-policy", G_CALLBACK(&Impl::decide_policy), this);
        g_signal_connect(web_view, "load-changed", G_CALLBACK(&Impl::load_changed), this);
        g_signal_connect(web_view, "context-menu", G_CALLBACK(&Impl::context_menu), this);
        // Presses and releases on the view keep last_press current for start_dragging.
        g_signal_connect(web_view, "button-press-event", G_CALLBACK(&Impl::remember_press), this);
        g_signal_connect(web_view, "button-release-event", G_CALLBACK(&Impl::forget_press), this);
        // A page-opened window is never created; decide-policy has already dealt with its address.
        g_signal_connect(web_view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) {
                             return static_cast<GtkWidget*>(nullptr);
                         }),
                         nullptr);
        g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(&Impl::web_process_terminated), this);
        return web_view;
    }

    // Builds the window from the first window configuration, then the view and any resize strips,
    // and finally loads the start page.
    void create_window() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* win = GTK_WINDOW(window);
        gtk_window_set_title(win, config.title.c_str());
        gtk_window_set_role(win, config.label.c_str());
        gtk_window_set_default_size(win, config.width, config.height);
        GdkGeometry hints{};
        hints.min_width = config.min_width;
        hints.min_height = config.min_height;
        gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_position(win, config.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
        gtk_window_set_resizable(win, config.resizable);
        // Frameless: the page draws the title bar. On a compositing desktop the frame stays client-side with an
        // empty, hidden title bar, so GTK keeps the drop shadow and the resize edges around it; elsewhere the
        // window is undecorated and gets resize strips of its own.
        const bool client_side_frame = !config.decorated && config.shadow && shadows_supported(gtk_window_get_screen(win));
        // An empty event box replaces GTK's own title bar, and no_show_all keeps
        // gtk_widget_show_all from showing it.
        if (client_side_frame) {
            GtkWidget* titlebar = gtk_event_box_new();
            gtk_widget_set_no_show_all(titlebar, TRUE);
            gtk_window_set_titlebar(win, titlebar);
        } else {
            gtk_window_set_decorated(win, config.decorated);
        }
        gtk_window_set_focus_on_map(win, config.focused);
        set_window_icon(context, window);

        GtkWidget* overlay = gtk_overlay_new();
        view = create_web_view();
        gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
        // The window gets strips of its own only when it is resizable and frameless with no
        // client-side frame, since such a frame brings its own resize edges.
        if (config.resizable && !config.decorated && !client_side_frame) {
            for (GdkWindowEdge edge : {GDK_WINDOW_EDGE_NORTH, GDK_WINDOW_EDGE_SOUTH, GDK_WINDOW_EDGE_WEST,
                                       GDK_WINDOW_EDGE_EAST, GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST,
                                       GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST}) {
                add_resize_handle(GTK_OVERLAY(overlay), edge);
            }
        }
        gtk_container_add(GTK_CONTAINER(window), overlay);
        g_signal_connect(window, "window-state-event", G_CALLBACK(&Impl::window_state_changed), this);
        // Clears window and view so that deliver and the application-id callback find nothing to
        // act on; the loop is quit only if run has started it.
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             auto* self = static_cast<Impl*>(data);
                             self->view = nullptr;
                             self->window = nullptr;
                             if (self->running) gtk_main_quit();
                         }),
                         this);

        // Set before the first load, so replies to the first document's calls have a way to reach
        // it.
        outbox.set_deliver([this](std::vector<std::string> batch) { deliver(std::move(batch)); });
        webkit_web_view_load_uri(view, std::string(kAppStartUrl).c_str());
        gtk_widget_show_all(window);
        if (config.focused) {
            gtk_window_present(win);
            gtk_widget_grab_focus(GTK_WIDGET(view));  // keys go to the page from the start
        }
        if (hooks.window_created) hooks.window_created(window, view);
    }
};

GtkShell::GtkShell(const AppContext& context, CommandHandler& commands, PageEvents& events, PageOutbox& outbox,
                   UrlOpener& opener, Hooks hooks)
    : impl_(std::make_unique<Impl>(context, commands, events, outbox, opener, std::move(hooks))) {}

GtkShell::~GtkShell() = default;

// Program and application names are set before GTK starts. When an id is given, the application id
// owner presents this window if another start finds it. After the loop ends, the deliver callback
// is cleared, so later flushes drop their batches instead of reaching the view.
Result<int> GtkShell::run(int& argc, char**& argv, const std::string& application_id) {
    g_set_prgname(impl_->context.identity.identifier.c_str());
    g_set_application_name(impl_->context.identity.product_name.c_str());
    if (!gtk_init_check(&argc, &argv)) return error("cannot open a display");
    if (impl_->context.windows.empty()) return error("no window is configured");
    impl_->create_window();
    if (!application_id.empty()) {
        Impl* impl = impl_.get();
        impl->application_id = std::make_unique<ApplicationIdOwner>(application_id, [impl] {
            if (impl->window) gtk_window_present(GTK_WINDOW(impl->window));
        });
    }
    impl_->running = true;
    gtk_main();
    impl_->running = false;
    impl_->outbox.set_deliver(nullptr);
    return impl_->exit_code;
}

// Posted, so it may be called from any thread. The code is stored on the UI thread, and the loop
// is quit only if it is running.
void GtkShell::request_exit(int code) {
    Impl* impl = impl_.get();
    post_to_ui([impl, code] {
        impl->exit_code = code;
        if (impl->running) gtk_main_quit();
    });
}

}  // namespace vorn
