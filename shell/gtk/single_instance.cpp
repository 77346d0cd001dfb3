/*
 * Keeps one launcher per application id on the session bus, and offers fallbacks when another
 * process already holds the id. ApplicationIdOwner registers a GtkApplication under the id and,
 * while it is the primary instance, runs its callback each time a second start activates that id.
 * ask_running_launcher_forward is the second start's side: it sends the activation and flushes the
 * bus. show_already_running shows a small dialog-type window and blocks in the GTK main loop until
 * it is closed.
 */
#include "shell/gtk/single_instance.h"

#include <gtk/gtk.h>

#include "shell/gtk/gtk_shell.h"

namespace vorn {

ApplicationIdOwner::ApplicationIdOwner(const std::string& application_id, std::function<void()> bring_forward)
    : bring_forward_(std::move(bring_forward)) {
    // An invalid id returns before anything is registered, so the callback can never fire.
    if (!g_application_id_is_valid(application_id.c_str())) return;
    GtkApplication* application = gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    // This process receives "activate" when a later start under the same id calls
    // g_application_activate, as ask_running_launcher_forward does.
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto* self = static_cast<ApplicationIdOwner*>(data);
                         if (self->bring_forward_) self->bring_forward_();
                     }),
                     this);
    // Without a session bus this registers nothing and asks nothing of anyone: the launcher runs as it is.
    GError* failure = nullptr;
    // A remote registration means another process already owns the id, so this object only keeps
    // an application that became primary.
    if (!g_application_register(G_APPLICATION(application), nullptr, &failure) ||
        g_application_get_is_remote(G_APPLICATION(application))) {
        if (failure) g_error_free(failure);
        g_object_unref(application);
        return;
    }
    application_ = application;
}

ApplicationIdOwner::~ApplicationIdOwner() {
    if (application_) g_object_unref(application_);
}

bool ask_running_launcher_forward(const std::string& application_id) {
    if (!g_application_id_is_valid(application_id.c_str())) return false;
    // Only ever a caller: it never takes the id itself, and needs no display, so GLib's own application
    // serves (GTK's would start GTK on the way).
    GApplication* application = g_application_new(application_id.c_str(), G_APPLICATION_IS_LAUNCHER);
    GError* failure = nullptr;
    bool asked = false;
    // The activation is sent only when another process owns the id; if this call became primary
    // itself, nobody was asked and the result stays false.
    if (g_application_register(application, nullptr, &failure) && g_application_get_is_remote(application)) {
        g_application_activate(application);
        GDBusConnection* bus = g_application_get_dbus_connection(application);
        // The flush pushes the queued activation onto the bus before the application is released,
        // so it is not lost if the process exits at once.
        asked = bus != nullptr && g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    if (failure) g_error_free(failure);
    g_object_unref(application);
    return asked;
}

bool show_already_running(int& argc, char**& argv, const std::string& text, const AppContext& context) {
    // Returns false when no display can be opened, so the caller can fall back to another way of
    // reporting.
    if (!gtk_init_check(&argc, &argv)) return false;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    set_window_icon(context, window);
    GtkWindow* win = GTK_WINDOW(window);
    gtk_window_set_title(win, kAlreadyRunningTitle);
    gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(win, FALSE);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_container_set_border_width(GTK_CONTAINER(content), 20);
    GtkWidget* message = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 14);
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);  // a long folder path breaks too
    gtk_label_set_max_width_chars(GTK_LABEL(label), 52);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(message), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(message), label, TRUE, TRUE, 0);
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    GtkWidget* close = gtk_button_new_with_mnemonic("_Close");
    gtk_container_add(GTK_CONTAINER(buttons), close);
    gtk_box_pack_start(GTK_BOX(content), message, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(content), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), content);

    // Destroying the window fires "destroy", which quits the main loop below.
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
    g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                         // Other keys return FALSE and keep their normal handling.
                         if (event->keyval != GDK_KEY_Escape) return FALSE;
                         gtk_widget_destroy(widget);
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Making Close the default lets Enter activate it as well.
    gtk_widget_set_can_default(close, TRUE);
    gtk_widget_grab_default(close);
    gtk_widget_grab_focus(close);
    gtk_widget_show_all(window);
    gtk_window_present(win);
    // Blocks until the window is destroyed by Close, Escape or the window manager.
    gtk_main();
    return true;
}

}  // namespace vorn
