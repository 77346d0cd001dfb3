/*
 * Tests how a running game's output and exit reach the page as events. `pump_game_output` reads a
 * file descriptor to its end, splits the bytes into lines, replaces a given token, grades each
 * line and sends one "game-log" event per line. `watch_game_exit` waits for the child to end, then
 * sends a "game-log" line and a "game-exited" event. It removes the running entry only while that
 * entry still holds the same process. The "stop_instance" command kills the game through its
 * shared `GameProcess` and removes the entry. The watcher then reports a null exit code, and a
 * refused kill leaves everything in place.
 */
#include "minecraft/game_console.h"

#include <spawn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "lib/app_state.h"
#include "support/eventually.h"
#include "support/core_fixture.h"

namespace vorn {
namespace {

using testing::RecordingEventSink;
using Events = std::vector<RecordingEventSink::Event>;

// Keeps the payloads of events with the given name, in the order they were sent.
std::vector<std::string> payloads(const Events& events, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (e.name == name) out.push_back(e.payload);
    }
    return out;
}

// Feeds `bytes` through a pipe into a pump and gives what it sent.
std::vector<std::string> pump(const std::string& bytes, GameStream stream,
                              const std::optional<std::string>& redaction = std::nullopt) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The writer closes its end when done, which gives the pump its end of input. The join follows
    // the pump, which returns only after reading everything.
    std::thread writer([&] {
        // In small pieces, so lines cross reads.
        for (std::size_t at = 0; at < bytes.size(); at += 7) {
            EXPECT_GT(::write(fds[1], bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)), 0);
        }
        ::close(fds[1]);
    });
    RecordingEventSink sink;
    pump_game_output(sink, "inst-1", redaction, fds[0], stream);
    writer.join();
    return payloads(sink.snapshot(), "game-log");
}

TEST(GamePump, GradesStandardOutputLines) {
    // "WARN" in capitals grades as warn, "ERROR" wins over "WARN", and a lowercase "warn" stays
    // info. "\r\n" loses its "\r", but a "\r" inside a line or at the very end is kept, and an
    // empty line still sends an event.
    auto lines = pump(
        "[12:00:00] [Render thread/WARN]: slow\r\n"
        "ERROR together with WARN\n"
        "[main/warn]: lower case\n"
        "java.lang.IllegalStateException: x\n"
        "\n"
        "carriage\rreturn\n"
        "last line without end\r",
        GameStream::Output);
    EXPECT_THAT(lines,
                ::testing::ElementsAre(
                    R"({"instanceId":"inst-1","level":"warn","line":"[12:00:00] [Render thread/WARN]: slow"})",
                    R"({"instanceId":"inst-1","level":"error","line":"ERROR together with WARN"})",
                    R"({"instanceId":"inst-1","level":"info","line":"[main/warn]: lower case"})",
                    R"({"instanceId":"inst-1","level":"error","line":"java.lang.IllegalStateException: x"})",
                    R"({"instanceId":"inst-1","level":"info","line":""})",
                    R"({"instanceId":"inst-1","level":"info","line":"carriage\rreturn"})",
                    R"({"instanceId":"inst-1","level":"info","line":"last line without end\r"})"));
}

TEST(GamePump, StandardErrorIsAlwaysErrorAndTokensAreRedacted) {
    EXPECT_THAT(pump("\nplain\n", GameStream::Error),
                ::testing::ElementsAre(R"({"instanceId":"inst-1","level":"error","line":""})",
                                       R"({"instanceId":"inst-1","level":"error","line":"plain"})"));
    // The token is replaced before the level is decided ("xERRORx" would otherwise be an error).
    EXPECT_THAT(pump("token=xERRORx-123 and xERRORx-123xERRORx-123\n", GameStream::Output, "xERRORx-123"),
                ::testing::ElementsAre(
                    R"({"instanceId":"inst-1","level":"info","line":"token=[REDACTED] and [REDACTED][REDACTED]"})"));
    // An invalid byte becomes U+FFFD.
    EXPECT_THAT(pump("bad \xff byte\n", GameStream::Output),
                ::testing::ElementsAre(R"({"instanceId":"inst-1","level":"info","line":"bad � byte"})"));
}

struct WatchCase {
    const char* script;
    const char* line;
    const char* exited;
};

TEST(GameExitWatcher, ReportsCodesAndSignalsAndRemovesOnlyItsOwnEntry) {
    // Exit code 0 is logged as info and any other code as warn. A kill by signal 9 shows as 137,
    // which is 128 + 9.
    const WatchCase cases[] = {
        {"exit 0", R"({"instanceId":"i","level":"info","line":"[Vorn] Game exited with code 0"})",
         R"({"exitCode":0,"instanceId":"i"})"},
        {"exit 3", R"({"instanceId":"i","level":"warn","line":"[Vorn] Game exited with code 3"})",
         R"({"exitCode":3,"instanceId":"i"})"},
        {"kill -9 $$", R"({"instanceId":"i","level":"warn","line":"[Vorn] Game exited with code 137"})",
         R"({"exitCode":137,"instanceId":"i"})"},
    };
    PosixProcessStarter starter;
    for (const auto& c : cases) {
        SpawnOptions spawn;
        spawn.argv = {"/bin/sh", "-c", c.script};
        auto child = starter.start(spawn);
        ASSERT_TRUE(child) << child.error();
        auto process = std::make_shared<GameProcess>(LockRank::process_handle, std::move(*child));
        auto running = std::make_shared<Guarded<RunningGames>>(LockRank::running);
        (*running->lock())["i"] = RunningGame{"i", "Name", "1.21.11", "t", process, 1};
        RecordingEventSink sink;
        // This runs in the test's thread and returns only after the child has exited and both
        // events are sent.
        watch_game_exit(sink, "i", running, process, std::chrono::milliseconds(10));
        auto events = sink.snapshot();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].name, "game-log");
        EXPECT_EQ(events[0].payload, c.line);
        EXPECT_EQ(events[1].name, "game-exited");
        EXPECT_EQ(events[1].payload, c.exited);
        EXPECT_TRUE(running->lock()->empty());
    }

    // A relaunch took the entry over: the old watcher leaves the new game's entry alone.
    SpawnOptions spawn;
    spawn.argv = {"/bin/sh", "-c", "exit 1"};
    auto started = starter.start(spawn);
    ASSERT_TRUE(started) << started.error();
    auto process = std::make_shared<GameProcess>(LockRank::process_handle, std::move(*started));
    // A process holder without a child stands in the entry, so the pointers differ and the old
    // watcher must not erase it.
    auto newer = std::make_shared<GameProcess>(LockRank::process_handle);
    auto running = std::make_shared<Guarded<RunningGames>>(LockRank::running);
    (*running->lock())["i"] = RunningGame{"i", "Name", "1.21.11", "t", newer, 2};
    RecordingEventSink sink;
    watch_game_exit(sink, "i", running, process, std::chrono::milliseconds(10));
    auto games = running->lock();
    ASSERT_EQ(games->count("i"), 1u);
    EXPECT_EQ(games->at("i").process, newer);
}

TEST(StopInstance, KillsTheGameAndTheWatcherReportsStopped) {
    testing::CoreFixture core;
    // Stopping an instance that is not running answers "false", not an error.
    EXPECT_EQ(core.call("stop_instance", R"({"instanceId":"i"})").body, "false");

    SpawnOptions spawn;
    spawn.argv = {"/bin/sh", "-c", "exec sleep 60"};
    auto child = PosixProcessStarter().start(spawn);
    ASSERT_TRUE(child) << child.error();
    pid_t pid = (*child)->pid();
    auto process = std::make_shared<GameProcess>(LockRank::process_handle, std::move(*child));
    (*core.state().running->lock())["i"] = RunningGame{"i", "Name", "1.21.11", "t", process, 1};
    std::thread watcher([&] { watch_game_exit(*core.events, "i", core.state().running, process, std::chrono::milliseconds(10)); });

    auto reply = core.call("stop_instance", R"({"instanceId":"i"})");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, "true");
    // The entry is already gone when the reply arrives, before the watcher has finished.
    EXPECT_TRUE(core.state().running->lock()->empty());
    watcher.join();
    EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
    auto events = core.events->snapshot();
    EXPECT_THAT(payloads(events, "game-log"),
                ::testing::ElementsAre(R"({"instanceId":"i","level":"warn","line":"[Vorn] Game exited with code stopped"})"));
    EXPECT_THAT(payloads(events, "game-exited"), ::testing::ElementsAre(R"({"exitCode":null,"instanceId":"i"})"));
}

// A game whose kill fails until it is allowed, as when the system refuses the signal.
class StubbornGame final : public ChildProcess {
public:
    using ChildProcess::ChildProcess;
    // Refuses while `refuse` is set, and otherwise kills as the base class does. The flag is
    // atomic because the test thread clears it while the stop command runs in another thread.
    Status kill() override {
        if (refuse) return error("Operation not permitted");
        return ChildProcess::kill();
    }
    std::atomic<bool> refuse{true};
};

TEST(StopInstance, AFailedKillKeepsTheGameForALaterStop) {
    testing::CoreFixture core;
    pid_t pid = 0;
    char sh[] = "/bin/sh", dash_c[] = "-c", script[] = "exec sleep 60";
    char* argv[] = {sh, dash_c, script, nullptr};
    // Spawned directly so that the test has a pid for `StubbornGame`, whose two further arguments
    // are -1.
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    auto stubborn = std::make_unique<StubbornGame>(pid, -1, -1);
    StubbornGame& game = *stubborn;
    auto process = std::make_shared<GameProcess>(LockRank::process_handle, std::move(stubborn));
    (*core.state().running->lock())["i"] = RunningGame{"i", "Name", "1.21.11", "t", process, 1};
    std::thread watcher([&] { watch_game_exit(*core.events, "i", core.state().running, process, std::chrono::milliseconds(10)); });

    // A refused kill answers an error and keeps the running entry, the process handle and the game
    // itself, and no "game-exited" event is sent.
    auto refused = core.call("stop_instance", R"({"instanceId":"i"})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "Could not stop the game: Operation not permitted");
    {
        auto games = core.state().running->lock();
        auto entry = games->find("i");
        EXPECT_TRUE(entry != games->end() && entry->second.process == process);
    }
    EXPECT_TRUE(*process->lock() != nullptr);  // the handle is kept, and the game runs on
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_TRUE(payloads(core.events->snapshot(), "game-exited").empty());

    game.refuse = false;
    auto stopped = core.call("stop_instance", R"({"instanceId":"i"})");
    EXPECT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.body, "true");
    EXPECT_TRUE(core.state().running->lock()->empty());
    watcher.join();
    EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
    EXPECT_THAT(payloads(core.events->snapshot(), "game-exited"),
                ::testing::ElementsAre(R"({"exitCode":null,"instanceId":"i"})"));
}

}  // namespace
}  // namespace vorn
