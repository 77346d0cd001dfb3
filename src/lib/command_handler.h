#pragma once
// What the shell (and the command harness) sees of the dispatcher.
#include <functional>
#include <string>
#include <string_view>

namespace vorn {

struct CommandReply {
    bool ok = false;
    std::string body;  // compact JSON value when ok, else the user-facing error text
};

using ReplyFn = std::function<void(CommandReply)>;

class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // True when `name` is one of the application's commands; other names are the shell's to reject.
    virtual bool has_command(std::string_view name) const = 0;
    // Starts the command as a task; `reply` is called exactly once, on a worker thread.
    virtual void call(std::string name, std::string args_json, ReplyFn reply) = 0;
};

}  // namespace vorn
