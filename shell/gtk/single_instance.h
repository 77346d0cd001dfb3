#pragma once
// One launcher window per data folder on the desktop. The launcher that holds the data folder owns its
// application id on the session bus (GTK's single-instance application); a second start on the same folder
// asks it to come forward, and where no launcher answers there, says in a small window of its own that the
// launcher is already running.
#include <functional>
#include <string>

#include "shell/core/app_context.h"

typedef struct _GtkApplication GtkApplication;

namespace vorn {

// The running launcher's side: owns `application_id` while the object lives and calls `bring_forward` on
// the main thread whenever a second start asks. Without a session bus it owns nothing and does nothing.
class ApplicationIdOwner {
  public:
    ApplicationIdOwner(const std::string& application_id, std::function<void()> bring_forward);
    ~ApplicationIdOwner();
    ApplicationIdOwner(const ApplicationIdOwner&) = delete;
    ApplicationIdOwner& operator=(const ApplicationIdOwner&) = delete;

  private:
    GtkApplication* application_ = nullptr;
    std::function<void()> bring_forward_;
};

// A second start's side: asks the launcher that owns `application_id` to come forward. False when none
// answers (no session bus, or that launcher owns no id there).
bool ask_running_launcher_forward(const std::string& application_id);

// The title of the window that says the launcher is already running.
inline constexpr const char* kAlreadyRunningTitle = "Vorn Launcher is already running";

// Shows `text` in a small window titled kAlreadyRunningTitle, with the launcher's icon, and returns once
// the player has closed it. False when no display can be opened.
bool show_already_running(int& argc, char**& argv, const std::string& text, const AppContext& context);

}  // namespace vorn
