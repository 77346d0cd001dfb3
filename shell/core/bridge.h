#pragma once
// The page-to-native bridge: each message of the page names an application command or a shell
// operation; commands go to the dispatcher, shell operations through the permission set.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/command_handler.h"
#include "shell/core/page_events.h"
#include "shell/core/page_outbox.h"
#include "shell/core/permissions.h"
#include "shell/core/shell_host.h"

namespace vorn {

class Bridge {
public:
    Bridge(const PermissionSet& permissions, CommandHandler& commands, ShellHost& host, UrlOpener& opener,
           PageEvents& events, PageOutbox& outbox)
        : permissions_(permissions), commands_(commands), host_(host), opener_(opener), events_(events),
          outbox_(outbox) {}

    // UI thread. `message` is the page's text:
    //   {"id": N, "kind": "invoke", "name": COMMAND, "args": "JSON object text"}
    //   {"id": N, "kind": "shell",  "name": OPERATION, "args": "JSON object text"}
    // `page_url` is the address of the document that sent it. Messages from any other origin are
    // dropped unanswered; every other message gets exactly one reply through the outbox.
    void receive(std::string_view window_label, std::string_view page_url, std::string_view message);

    static std::string reply_ok(std::int64_t id, std::string_view value_json);
    static std::string reply_error(std::int64_t id, std::string_view text);

private:
    void run_shell_operation(std::int64_t id, std::string_view operation, std::string_view args_text);

    const PermissionSet& permissions_;
    CommandHandler& commands_;
    ShellHost& host_;
    UrlOpener& opener_;
    PageEvents& events_;
    PageOutbox& outbox_;
};

}  // namespace vorn
