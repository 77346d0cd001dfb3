#pragma once
// The command harness's line protocol, apart from where its lines come from, so other front doors
// (a loopback HTTP mode, say) can drive the same dispatcher.
//
//   in:  {"id": ID, "cmd": "NAME", "args": {...}}
//   out: {"id": ID, "ok": true, "value": VALUE} | {"id": ID, "ok": false, "error": "TEXT"}
//        {"event": "NAME", "payload": PAYLOAD}
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/command_handler.h"
#include "lib/event_sink.h"

namespace vorn::harness {

// Where finished lines go; called from any thread, one whole line at a time.
using LineWriter = std::function<void(std::string line)>;

class Session {
public:
    Session(CommandHandler& commands, LineWriter write) : commands_(commands), write_(std::move(write)) {}

    // Starts the call that `line` asks for; its answer is written when it comes.
    void handle_line(std::string_view line);
    // Blocks until every call started so far has been answered.
    void wait_for_answers();

    static std::string answer_line(const std::string& id_json, const CommandReply& reply);
    static std::string event_line(std::string_view event, const std::string& payload_json);

private:
    CommandHandler& commands_;
    LineWriter write_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::size_t pending_ = 0;
};

// Writes each event as an event line.
class LineEventSink final : public EventSink {
public:
    explicit LineEventSink(LineWriter write) : write_(std::move(write)) {}
    void emit(std::string_view event, std::string payload_json) override {
        write_(Session::event_line(event, payload_json));
    }

private:
    LineWriter write_;
};

}  // namespace vorn::harness
