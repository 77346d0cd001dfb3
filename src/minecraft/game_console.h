#pragma once
// Following a started game: its two output streams become "game-log" events, a watcher notices its
// end, and the stop command kills it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/event_sink.h"
#include "lib/running_games.h"
#include "model/game_session.h"

namespace vorn {

struct AppState;

enum class GameStream { Output, Error };

void emit_game_log(EventSink& events, std::string_view instance_id, std::string_view level, std::string_view line);

// The token the console hides for a game started with `session`: a Microsoft session's access token long
// enough not to match ordinary text; nothing for others.
std::optional<std::string> console_redaction(const GameSession& session);

// Every occurrence of `token`, left to right, replaced by "[REDACTED]".
std::string redact_token(std::string_view line, std::string_view token);

// Level of a standard-output line: "error" (ERROR or Exception), "warn" (WARN), else "info".
std::string_view output_line_level(std::string_view line);

// Reads `fd` line by line until it ends or fails and sends each line as "game-log" (standard error
// always at level "error"); closes `fd`. Blocks; run it on its own thread.
void pump_game_output(EventSink& events, const std::string& instance_id, const std::optional<std::string>& redaction,
                      int fd, GameStream stream);

// The exit code a game reports: its own code, or 128 + the signal that ended it; nothing when unknown.
std::optional<std::int32_t> reported_exit_code(const ExitStatus& status);

// Looks at the game every `interval` until it has ended (or was stopped), then removes its entry from
// the map (only the entry that still holds this very process), writes the closing console line and
// emits "game-exited". Blocks; run it on its own thread.
void watch_game_exit(EventSink& events, const std::string& instance_id,
                     const std::shared_ptr<Guarded<RunningGames>>& running, const std::shared_ptr<GameProcess>& process,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(400));

// Starts the two pumps (for the streams given, -1 for none) and the exit watcher on their own threads.
void start_game_followers(std::shared_ptr<EventSink> events, std::string instance_id,
                          std::optional<std::string> redaction, int stdout_fd, int stderr_fd,
                          std::shared_ptr<Guarded<RunningGames>> running, std::shared_ptr<GameProcess> process);

// Command: kills the instance's game and forgets it; true when it had an entry, false otherwise;
// "Could not stop the game: {error}" when the kill fails (the game stays recorded).
Result<bool> stop_instance(AppState& state, std::string instance_id);

}  // namespace vorn
