/*
 * Registers commands by name and runs them. call looks the name up and queues the work on the
 * worker pool; the task parses the JSON arguments, runs the body on the shared state and turns its
 * result or error into a reply. call_now does the same on the calling thread.
 */
#include "lib/dispatcher.h"

#include <algorithm>
#include <exception>

#include "lib/worker_pool.h"

namespace vorn {

Dispatcher::Dispatcher(std::shared_ptr<AppState> state, std::shared_ptr<WorkerPool> pool)
    : state_(std::move(state)), pool_(std::move(pool)) {}

void Dispatcher::add_raw(std::string name, CommandBody body) {
    // Names outside 10 to 25 bytes are refused at registration, matching find, which never looks
    // such names up.
    if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) {
        throw std::logic_error("command name out of the 10 to 25 byte range: " + name);
    }
    // emplace keeps the first body for a name, so a second registration throws instead.
    if (!commands_.emplace(std::move(name), std::move(body)).second) {
        throw std::logic_error("command registered twice");
    }
}

const CommandBody* Dispatcher::find(std::string_view name) const {
    if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return nullptr;
    auto it = commands_.find(std::string(name));
    return it == commands_.end() ? nullptr : &it->second;
}

bool Dispatcher::has_command(std::string_view name) const { return find(name) != nullptr; }

CommandReply Dispatcher::run(const std::string& name, const CommandBody& body, const std::string& args_json) {
    try {
        nlohmann::json args = nlohmann::json::object();
        // Empty or whitespace-only argument text counts as an empty object, e.g. "" or " \n"
        // reaches the body as {}.
        if (args_json.find_first_not_of(" \t\r\n") != std::string::npos) {
            auto parsed = parse_json_strict(args_json);
            if (!parsed) return {false, "invalid args for command `" + name + "`: " + parsed.error()};
            args = std::move(parsed).value();
        }
        CommandArgs reader(name, args);
        auto result = body(*state_, reader);
        // A body's error text is passed through unchanged as the reply body.
        if (!result) return {false, result.error()};
        return {true, std::move(result).value()};
    } catch (const std::exception& e) {
        // Bodies report their failures as values; this only catches the unexpected (out of memory).
        return {false, e.what()};
    } catch (...) {
        return {false, "Unexpected internal error"};
    }
}

void Dispatcher::call(std::string name, std::string args_json, ReplyFn reply) {
    const CommandBody* body = find(name);
    if (body == nullptr) {
        // Answered from the pool as well: callers may rely on never being called back re-entrantly.
        pool_->submit([name = std::move(name), reply = std::move(reply)] { reply({false, "command " + name + " not found"}); });
        return;
    }
    // The task holds this and a pointer into commands_, so the dispatcher must outlive every
    // queued task.
    pool_->submit([this, name = std::move(name), args_json = std::move(args_json), reply = std::move(reply), body] {
        reply(run(name, *body, args_json));
    });
}

CommandReply Dispatcher::call_now(const std::string& name, const std::string& args_json) {
    const CommandBody* body = find(name);
    if (body == nullptr) return {false, "command " + name + " not found"};
    return run(name, *body, args_json);
}

void Dispatcher::wait_idle() { pool_->wait_idle(); }

// Sorted because unordered_map iteration order is unspecified.
std::vector<std::string> Dispatcher::command_names() const {
    std::vector<std::string> names;
    names.reserve(commands_.size());
    for (const auto& [name, body] : commands_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vorn
