/*
 * Turns a started game's standard output and error into "game-log" events, reports its end, and
 * kills it on request. start_game_followers starts detached threads: one pump per stream redacts,
 * classifies and emits each line, and a watcher polls the process. The watcher and stop_instance
 * share the `GameProcess` slot and take its lock before touching the process, so a kill and a poll
 * never overlap. A stopped game leaves the slot empty and is reported as "stopped". Map entries
 * are erased only while they still hold the same process pointer, so a newer launch of the
 * instance keeps its record.
 */
#include "minecraft/game_console.h"

#include <unistd.h>

#include <cerrno>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "lib/app_state.h"
#include "model/event_payloads.h"
#include "model/json_io.h"

namespace vorn {
namespace {

// Compares by shared_ptr identity: if a relaunch replaced the entry in the meantime, the newer
// record stays. A null `process` matches an entry whose process is also null.
void remove_if_same_process(Guarded<RunningGames>& running, const std::string& instance_id,
                            const std::shared_ptr<GameProcess>& process) {
    auto games = running.lock();
    auto it = games->find(instance_id);
    if (it != games->end() && it->second.process == process) games->erase(it);
}

}  // namespace

void emit_game_log(EventSink& events, std::string_view instance_id, std::string_view level, std::string_view line) {
    GameLogPayload payload{std::string(instance_id), std::string(level), std::string(line)};
    events.emit("game-log", to_compact_json(payload));
}

std::optional<std::string> console_redaction(const GameSession& session) {
    // Offline sessions never get a redaction, and neither does a Microsoft token of 8 bytes or
    // fewer.
    if (session.is_microsoft && session.access_token.size() >= 9) return session.access_token;
    return std::nullopt;
}

std::string redact_token(std::string_view line, std::string_view token) {
    // An empty token would be found at every position without the search moving on, so the line is
    // returned as it is.
    if (token.empty()) return std::string(line);
    std::string out;
    std::size_t at = 0;
    // The search resumes after each replaced match, so overlapping matches are not all hidden:
    // token "aa" in "aaa" gives "[REDACTED]a".
    for (auto found = line.find(token); found != std::string_view::npos; found = line.find(token, at)) {
        out.append(line.substr(at, found - at));
        out += "[REDACTED]";
        at = found + token.size();
    }
    out.append(line.substr(at));
    return out;
}

std::string_view output_line_level(std::string_view line) {
    // ERROR is tested first, so a line with both ERROR and WARN is "error". Matching is
    // case-sensitive, so "warn" alone gives "info".
    if (line.find("ERROR") != std::string_view::npos || line.find("Exception") != std::string_view::npos) return "error";
    if (line.find("WARN") != std::string_view::npos) return "warn";
    return "info";
}

void pump_game_output(EventSink& events, const std::string& instance_id, const std::optional<std::string>& redaction,
                      int fd, GameStream stream) {
    // A carriage return goes only with the line feed after it; a last line without one keeps it.
    auto send = [&](std::string_view raw, bool ended_by_newline) {
        if (ended_by_newline && raw.ends_with('\r')) raw.remove_suffix(1);
        // Redact on the bytes as the game wrote them; the console gets UTF-8.
        std::string line = utf8_lossy(redaction ? redact_token(raw, *redaction) : std::string(raw));
        // Standard error is "error" whatever it says; standard output is classified on the
        // redacted UTF-8 text.
        std::string_view level = stream == GameStream::Error ? "error" : output_line_level(line);
        emit_game_log(events, instance_id, level, line);
    };

    // Holds the bytes after the last newline across reads, so a line split over two reads is sent
    // once, whole.
    std::string pending;
    char buffer[8192];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;  // a failed pipe ends the pump quietly, like its end
        if (got == 0) {
            // At end of stream the unfinished tail is sent with any trailing '\r' kept.
            if (!pending.empty()) send(pending, false);
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n', start)) {
            send(std::string_view(pending).substr(start, newline - start), true);
            start = newline + 1;
        }
        // Drops only the lines already sent: after reading "ab\ncd", "ab" is sent and "cd" waits
        // for the next read.
        pending.erase(0, start);
    }
    ::close(fd);
}

std::optional<std::int32_t> reported_exit_code(const ExitStatus& status) {
    // A signal wins over the code: signal 9 gives 137. A negative code with no signal gives
    // nothing.
    if (status.signal != 0) return 128 + status.signal;
    if (status.code >= 0) return status.code;
    return std::nullopt;
}

void watch_game_exit(EventSink& events, const std::string& instance_id,
                     const std::shared_ptr<Guarded<RunningGames>>& running, const std::shared_ptr<GameProcess>& process,
                     std::chrono::milliseconds interval) {
    std::optional<std::int32_t> exit_code;
    for (;;) {
        // Sleeps before the first look, so even a game that ended at once is reported after one
        // interval.
        std::this_thread::sleep_for(interval);
        auto slot = process->lock();
        // An empty slot means stop_instance already killed and cleared it; exit_code stays empty
        // and the line reads "stopped".
        if (*slot) {
            auto status = (*slot)->try_wait();
            if (!status) continue;  // still running; the slot is released at the end of this pass
            exit_code = reported_exit_code(*status);
            // Clearing the slot after the exit means a later stop finds nothing to kill.
            slot->reset();
        }
        break;
    }
    remove_if_same_process(*running, instance_id, process);

    std::string code_text = exit_code ? std::to_string(*exit_code) : "stopped";
    // An empty optional is not equal to 0, so "stopped" is logged at "warn"; only exit code 0 is
    // "info".
    emit_game_log(events, instance_id, exit_code == 0 ? "info" : "warn", "[Vorn] Game exited with code " + code_text);
    nlohmann::json payload = nlohmann::json::object();
    payload["exitCode"] = exit_code ? nlohmann::json(*exit_code) : nlohmann::json(nullptr);
    payload["instanceId"] = instance_id;
    // The replace handler keeps an instance id that is not valid UTF-8 from throwing during dump.
    events.emit("game-exited", payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void start_game_followers(std::shared_ptr<EventSink> events, std::string instance_id,
                          std::optional<std::string> redaction, int stdout_fd, int stderr_fd,
                          std::shared_ptr<Guarded<RunningGames>> running, std::shared_ptr<GameProcess> process) {
    if (stdout_fd >= 0) {
        std::thread([events, instance_id, redaction, stdout_fd] {
            pump_game_output(*events, instance_id, redaction, stdout_fd, GameStream::Output);
        }).detach();
    }
    if (stderr_fd >= 0) {
        std::thread([events, instance_id, redaction, stderr_fd] {
            pump_game_output(*events, instance_id, redaction, stderr_fd, GameStream::Error);
        }).detach();
    }
    // The watcher starts even when neither stream is followed, so the entry is always removed and
    // "game-exited" always sent.
    std::thread([events, instance_id, running = std::move(running), process = std::move(process)] {
        watch_game_exit(*events, instance_id, running, process);
    }).detach();
}

Result<bool> stop_instance(AppState& state, std::string instance_id) {
    std::shared_ptr<GameProcess> process;
    {
        auto games = state.running->lock();
        auto it = games->find(instance_id);
        // An instance with no entry is not an error: the answer is false.
        if (it == games->end()) return false;
        process = it->second.process;
    }
    if (!process) {
        // An entry without a process is just forgotten; its null pointer matches the null
        // `process`.
        remove_if_same_process(*state.running, instance_id, process);
        return true;
    }
    // The running map's lock was released before the slot lock is taken here.
    auto slot = process->lock();
    if (*slot) {
        Status killed = (*slot)->kill();
        // A game we could not kill is still running: keep it recorded so it can be stopped again.
        if (!killed) return error("Could not stop the game: " + killed.error());
        slot->reset();
    }
    // If the watcher already removed the entry, this does nothing; the answer is still true.
    remove_if_same_process(*state.running, instance_id, process);
    return true;
}

}  // namespace vorn
