/*
 * Tests Bridge, which receives raw JSON text together with the window name and page URL, drops
 * messages whose URL is not the app page, and checks the message shape. It then sends "invoke"
 * messages to the command dispatcher and "shell" messages to allow-listed host operations: window
 * actions, opener.open_url, dialogs and event listening. Replies and events pass through
 * PageOutbox, which hands delivery work to a posting function and then sends batches of JSON texts
 * to the page. BridgeTest plays the UI thread: posted work waits until page() runs it, so each
 * test controls exactly when output reaches the page. It also covers opens_in_system_handler and
 * json_quote.
 */
#include "shell/core/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/core/urls.h"
#include "shell_test_support.h"

namespace vorn {
namespace {

using nlohmann::json;

constexpr const char* kPage = "vorn://app/index.html";

// The bridge with its outbox drained by hand, as the UI thread would.
class BridgeTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so outbox_, events_ and bridge_ must stay
    // declared after everything they take.
    BridgeTest()
        : outbox_([this](std::function<void()> task) {
              std::lock_guard lock(posted_mutex_);
              posted_.push_back(std::move(task));
          }),
          events_(outbox_),
          bridge_(permissions_, commands_, host_, opener_, events_, outbox_) {
        // Delivery is set after construction because it fills delivered_, parsing each text so the
        // tests can compare JSON values.
        outbox_.set_deliver([this](std::vector<std::string> batch) {
            for (auto& text : batch) delivered_.push_back(json::parse(text));
        });
    }

    // Runs what was posted to the UI thread and returns what reached the page since the last call.
    std::vector<json> page() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(posted_mutex_);
            // The queue is swapped out under the lock and run outside it, so emitters on other
            // threads can keep posting while delivery runs.
            tasks.swap(posted_);
        }
        for (auto& task : tasks) task();
        // Returns everything delivered since the last call and leaves delivered_ empty.
        return std::exchange(delivered_, {});
    }

    void send(std::int64_t id, const char* kind, const std::string& name, const json& args = json::object(),
              const char* page_url = kPage, const char* window = "main") {
        // args travels as JSON text inside the message, not as a nested object, as the page sends
        // it.
        json message = {{"id", id}, {"kind", kind}, {"name", name}, {"args", args.dump()}};
        bridge_.receive(window, page_url, message.dump());
    }

    // The single reply to a call: its value, or its error text prefixed with "error: ".
    std::string reply_of(std::int64_t id) {
        // "<no reply>" remains when no reply with this id arrived. Every other message drained by
        // this page() call is discarded.
        std::string found = "<no reply>";
        int count = 0;
        for (const json& message : page()) {
            if (message["kind"] != "reply" || message["id"] != id) continue;
            ++count;
            found = message["ok"].get<bool>() ? message["value"].dump()
                                              : "error: " + message["error"].get<std::string>();
        }
        // A count above one catches a call answered twice.
        return count > 1 ? "<several replies>" : found;
    }

    // The default permission set is the allow-list under test.
    PermissionSet permissions_ = default_permission_set();
    testing_shell::RecordingCommands commands_;
    testing_shell::RecordingHost host_;
    testing_shell::RecordingOpener opener_;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<json> delivered_;
    PageOutbox outbox_;
    PageEvents events_;
    Bridge bridge_;
};

TEST_F(BridgeTest, CommandsReachTheDispatcherAndAnswerValueOrErrorText) {
    // A refusal reply returns its text as the error, and an accepted reply returns its JSON as the
    // value.
    commands_.answer = [](const testing_shell::RecordedCall& call) {
        if (call.name == "create_offline") return CommandReply{false, "Username cannot be empty"};
        return CommandReply{true, R"({"appVersion":"1.1.0"})"};
    };
    bridge_.receive("main", kPage, R"({"id":1,"kind":"invoke","name":"get_bootstrap","args":"{\"b\":1,\"a\":2}"})");
    EXPECT_EQ(reply_of(1), R"({"appVersion":"1.1.0"})");
    ASSERT_EQ(commands_.calls.size(), 1u);
    EXPECT_EQ(commands_.calls[0].name, "get_bootstrap");
    EXPECT_EQ(commands_.calls[0].args, R"({"b":1,"a":2})");  // handed over exactly as the page wrote it

    send(2, "invoke", "create_offline", {{"username", ""}});
    EXPECT_EQ(reply_of(2), "error: Username cannot be empty");

    send(3, "invoke", "no_such_command");
    // Calls stays at 2: the unknown name is answered with an error without reaching the
    // dispatcher.
    EXPECT_EQ(reply_of(3), "error: command no_such_command not found");
    EXPECT_EQ(commands_.calls.size(), 2u);
}

TEST_F(BridgeTest, AllowListGrantsOnlyTheOperationsTheFrontEndUses) {
    struct Case {
        std::string op;
        json args;
        std::string reply;
    };
    // Only the four window actions are allowed. Resizing, retitling, hiding, devtools, emitting,
    // revealing files and reaching a command through "shell" are all refused.
    const Case cases[] = {
        {"window.minimize", json::object(), "null"},
        {"window.toggle_maximize", json::object(), "null"},
        {"window.start_dragging", json::object(), "null"},
        {"window.close", json::object(), "null"},
        {"window.set_size", {{"width", 10}, {"height", 10}}, "error: window.set_size not allowed"},
        {"window.set_title", {{"title", "x"}}, "error: window.set_title not allowed"},
        {"window.hide", json::object(), "error: window.hide not allowed"},
        {"webview.internal_toggle_devtools", json::object(), "error: webview.internal_toggle_devtools not allowed"},
        {"event.emit", {{"event", "game-exited"}}, "error: event.emit not allowed"},
        {"opener.reveal_item_in_dir", {{"path", "/"}}, "error: opener.reveal_item_in_dir not allowed"},
        {"get_bootstrap", json::object(), "error: get_bootstrap not allowed"},
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        send(++id, "shell", c.op, c.args);
        EXPECT_EQ(reply_of(id), c.reply);
    }
    // The host records each action without its "window." prefix, and no command was dispatched.
    EXPECT_EQ(host_.actions, (std::vector<std::string>{"minimize", "toggle_maximize", "start_dragging", "close"}));
    EXPECT_TRUE(commands_.calls.empty());

    // The grants belong to the window "main" alone.
    send(99, "shell", "window.minimize", json::object(), kPage, "other");
    EXPECT_EQ(reply_of(99), "error: window.minimize not allowed");
}

TEST_F(BridgeTest, OpenUrlChecksTheParsedScheme) {
    struct Case {
        std::string url;
        bool allowed;
    };
    // http and https need a host after "//", mailto needs an address, and scheme case is ignored.
    // Other schemes, spaces, control characters, leading spaces or dashes, bare paths and the
    // empty string are refused.
    const Case cases[] = {
        {"https://www.microsoft.com/link", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:someone@example.com", true},
        {"tel:+15551234", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vorn://app/index.html", false},
        {"smb://host/share", false},
        {"https://", false},
        {"https:/no-host", false},
        {"mailto:", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {" https://example.com", false},
        {"-https://example.com", false},
        {"/etc/passwd", false},
        {"", false},
    };
    std::int64_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        send(++id, "shell", "opener.open_url", {{"url", c.url}});
        // The refusal repeats the URL as it was sent.
        EXPECT_EQ(reply_of(id), c.allowed ? "null" : "error: Not allowed to open url " + c.url);
    }
    EXPECT_EQ(opener_.opened, (std::vector<std::string>{"https://www.microsoft.com/link", "http://example.com",
                                                         "HTTPS://EXAMPLE.COM/", "mailto:someone@example.com",
                                                         "tel:+15551234"}));
    // A url that is not a string is an argument error, not a refusal.
    send(++id, "shell", "opener.open_url", {{"url", 5}});
    EXPECT_EQ(reply_of(id), "error: Invalid arguments for opener.open_url");
}

TEST(ShellLinks, OnlyAPlainClickOnAnOutsideLinkOpensTheSystemHandler) {
    struct Case {
        const char* what;
        const char* url;
        NavigationRequest request;
        bool opens;
    };
    //                                          clicked new    gesture button alt/meta
    const Case cases[] = {
        {"primary click", "https://example.com/", {true, false, true, 1, false}, true},
        {"click without a mouse", "mailto:a@example.com", {true, false, false, 0, false}, true},
        {"new window by the user", "tel:+15551234", {false, true, true, 1, false}, true},
        {"middle click", "https://example.com/", {true, true, true, 2, false}, false},
        {"secondary click", "https://example.com/", {true, false, true, 3, false}, false},
        {"Alt or Meta held", "https://example.com/", {true, false, true, 1, true}, false},
        {"scripted navigation", "https://example.com/", {false, false, false, 0, false}, false},
        {"new window without the user", "https://example.com/", {false, true, false, 0, false}, false},
        {"file link", "file:///etc/passwd", {true, false, true, 1, false}, false},
        {"script link", "javascript:alert(1)", {true, false, true, 1, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(opens_in_system_handler(c.url, c.request), c.opens);
    }
}

TEST_F(BridgeTest, MessagesFromAnotherOriginAreDroppedUnanswered) {
    // Lookalikes that change the host, add a user part or a port, switch the scheme, or leave the
    // URL empty are all dropped.
    for (const char* url : {"https://evil.example/", "vorn://app.evil/index.html", "vorn://app@evil/",
                            "vorn://app:80/index.html", "about:blank", "file:///tmp/x.html", ""}) {
        SCOPED_TRACE(url);
        send(1, "invoke", "get_bootstrap", json::object(), url);
        send(2, "shell", "opener.open_url", {{"url", "https://example.com"}}, url);
        // No reply at all, not even an error, is sent to a page from another origin.
        EXPECT_TRUE(page().empty());
    }
    EXPECT_TRUE(commands_.calls.empty());
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(BridgeTest, MalformedMessagesGetNoEffect) {
    bridge_.receive("main", kPage, "not json");
    // Without an id nothing is answered at all. With an id but with a missing or unknown kind, the
    // reply is "Invalid bridge message".
    bridge_.receive("main", kPage, R"({"kind":"invoke","name":"get_bootstrap"})");  // no id: nothing to answer
    EXPECT_TRUE(page().empty());
    bridge_.receive("main", kPage, R"({"id":7,"name":"get_bootstrap"})");
    EXPECT_EQ(reply_of(7), "error: Invalid bridge message");
    bridge_.receive("main", kPage, R"({"id":8,"kind":"emit","name":"game-log"})");
    EXPECT_EQ(reply_of(8), "error: Invalid bridge message");
    // args that parse as an array rather than an object are refused before the host is asked.
    bridge_.receive("main", kPage, R"({"id":9,"kind":"shell","name":"window.minimize","args":"[1]"})");
    EXPECT_EQ(reply_of(9), "error: Invalid arguments for window.minimize");
    EXPECT_TRUE(commands_.calls.empty());
    EXPECT_TRUE(host_.actions.empty());
}

TEST_F(BridgeTest, DialogsTakeThePageOptionsAndAnswerWithThePaths) {
    host_.dialog_answer = json::array({"/home/p/a.jar", "/home/p/b.jar"});
    send(1, "shell", "dialog.open",
         {{"multiple", true},
          {"directory", false},
          {"title", "Select Mod .jar Files"},
          {"filters", json::array({{{"name", "Mod JARs"}, {"extensions", {"jar"}}}})}});
    // The host's answer is returned to the page as it is, here an array of two paths.
    EXPECT_EQ(reply_of(1), R"(["/home/p/a.jar","/home/p/b.jar"])");
    ASSERT_EQ(host_.dialogs.size(), 1u);
    const FileDialogRequest& open = host_.dialogs[0];
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.multiple);
    EXPECT_EQ(open.title, "Select Mod .jar Files");
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].name, "Mod JARs");
    EXPECT_EQ(open.filters[0].extensions, std::vector<std::string>{"jar"});

    host_.dialog_answer = nullptr;
    send(2, "shell", "dialog.save", {{"title", "Export"}, {"defaultPath", "Vorn.mrpack"}, {"multiple", true}});
    // dialog.save ignores multiple and passes defaultPath through, and a null answer (cancelled)
    // replies null.
    EXPECT_EQ(reply_of(2), "null");
    EXPECT_TRUE(host_.dialogs[1].save);
    EXPECT_FALSE(host_.dialogs[1].multiple);
    EXPECT_EQ(host_.dialogs[1].default_path, "Vorn.mrpack");

    host_.dialog_answer = std::string("/home/p/caf\xe9.zip");  // a file name that is not UTF-8
    send(5, "shell", "dialog.open", json::object());
    // The byte that is not UTF-8 becomes the three UTF-8 bytes of the replacement character, so
    // the reply stays valid JSON.
    EXPECT_EQ(reply_of(5), "\"/home/p/caf\xEF\xBF\xBD.zip\"");

    send(3, "shell", "dialog.open", {{"filters", "jar"}});
    EXPECT_EQ(reply_of(3), "error: Invalid dialog option filters");
    send(4, "shell", "dialog.open", {{"multiple", "yes"}});
    EXPECT_EQ(reply_of(4), "error: Invalid dialog option multiple");
    // Only the calls with ids 1, 2 and 5 reached the host; the two with bad options were refused
    // first.
    EXPECT_EQ(host_.dialogs.size(), 3u);
}

TEST_F(BridgeTest, EventsReachThePageOnlyWhileListenedTo) {
    // Emitted before anyone listens, so this event is lost.
    events_.emit("game-log", R"({"instanceId":"a","line":"early"})");
    send(1, "shell", "event.listen", {{"event", "game-log"}});
    send(2, "shell", "event.listen", {{"event", "game-log"}});
    // reply_of drains the replies to both listen calls; only events emitted afterwards remain for
    // seen.
    EXPECT_EQ(reply_of(1), "null");
    events_.emit("game-log", R"({"instanceId":"a","line":"one"})");
    // Nobody listens to this event, so it is not delivered.
    events_.emit("java-install-progress", R"({"percent":5})");
    auto seen = page();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], json::parse(R"({"kind":"event","event":"game-log","payload":{"instanceId":"a","line":"one"}})"));

    // Two subscriptions: the first unlisten keeps the event flowing, the second stops it.
    send(3, "shell", "event.unlisten", {{"event", "game-log"}});
    page();
    events_.emit("game-log", R"({"line":"two"})");
    EXPECT_EQ(page().size(), 1u);
    send(4, "shell", "event.unlisten", {{"event", "game-log"}});
    page();
    events_.emit("game-log", R"({"line":"three"})");
    EXPECT_TRUE(page().empty());

    // An empty event name is an argument error.
    send(5, "shell", "event.listen", {{"event", ""}});
    EXPECT_EQ(reply_of(5), "error: Invalid arguments for event.listen");
    send(6, "shell", "event.listen", {{"event", "game-log"}});
    page();
    events_.reset();  // a new document starts without subscriptions
    events_.emit("game-log", R"({"line":"four"})");
    EXPECT_TRUE(page().empty());
}

TEST_F(BridgeTest, EventsFromManyThreadsArriveInEmissionOrder) {
    send(1, "shell", "event.listen", {{"event", "game-log"}});
    page();
    // 4 threads × 2000 events = 8000 messages, all of which must arrive.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &finished] {
            for (int i = 0; i < kPerThread; ++i) {
                events_.emit("game-log", json{{"thread", t}, {"seq", i}}.dump());
            }
            ++finished;
        });
    }
    // The UI thread drains while the emitters run.
    std::vector<json> seen;
    // Draining while the emitters run makes posting and delivery overlap, as they would with a
    // live UI thread.
    while (finished < kThreads) {
        auto batch = page();
        seen.insert(seen.end(), batch.begin(), batch.end());
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    auto rest = page();
    seen.insert(seen.end(), rest.begin(), rest.end());

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    // Threads may interleave, but each thread's seq numbers must appear as 0, 1, 2, … with none
    // skipped or reordered.
    for (const json& message : seen) {
        int t = message["payload"]["thread"];
        ASSERT_EQ(message["payload"]["seq"].get<int>(), next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(BridgeTest, RepliesAndEventsKeepTheirOrder) {
    send(1, "shell", "event.listen", {{"event", "launch-progress"}});
    events_.emit("launch-progress", R"({"step":"java"})");
    send(2, "invoke", "get_bootstrap");
    events_.emit("launch-progress", R"({"step":"running"})");
    std::vector<std::string> order;
    for (const json& message : page()) {
        order.push_back(message["kind"] == "reply" ? "reply " + message["id"].dump()
                                                   : message["payload"]["step"].get<std::string>());
    }
    // Replies and events arrive in the order they were produced, one after the other.
    EXPECT_EQ(order, (std::vector<std::string>{"reply 1", "java", "reply 2", "running"}));
}

TEST_F(BridgeTest, AnswersMeantForAReplacedPageAreDropped) {
    // A long command and an open dialog outlive their page; a queued answer is not yet delivered.
    commands_.hold_replies = true;
    send(1, "invoke", "get_bootstrap");
    send(2, "invoke", "get_bootstrap");
    std::function<void(json)> dialog_done;
    host_.hold_dialog = [&](std::function<void(json)> done) { dialog_done = std::move(done); };
    send(3, "shell", "dialog.open", json::object());
    // Answered before the page is replaced, so this reply is queued but not yet delivered when
    // new_page runs.
    commands_.held[0](CommandReply{true, R"("old page")"});

    outbox_.new_page();  // the new document numbers its calls from 1 again
    commands_.held[1](CommandReply{true, R"("old page")"});
    dialog_done("/home/p/old.zip");
    // The queued reply, the later command reply and the dialog answer all belonged to the old
    // page, and none reach the new one.
    EXPECT_TRUE(page().empty());

    send(1, "shell", "event.listen", {{"event", "game-log"}});
    events_.emit("game-log", R"({"line":"new"})");
    auto seen = page();
    // The new page reuses id 1. seen[0] must be its null listen reply, not the old "old page"
    // value sent under the same id.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["value"], nullptr);
    EXPECT_EQ(seen[1]["payload"]["line"], "new");
}

TEST(PageOutbox, QuotesTextSafelyForTheScript) {
    // Quotes, backslashes and newlines are escaped; "</script>" passes unchanged.
    EXPECT_EQ(json_quote("a\"b\\c\n</script>"), R"("a\"b\\c\n</script>")");
    EXPECT_EQ(json_quote("\xff"), "\"\xEF\xBF\xBD\"");  // invalid UTF-8 is replaced, never passed through
}

}  // namespace
}  // namespace vorn
