#pragma once
// A started core on a private HOME, with a fixed clock, counting UUIDs and recording opener and
// event sink, for tests that drive commands in process.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/folder_opener.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace vorn::testing {

class RecordingOpener final : public FolderOpener {
public:
    Status open_folder(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex);
        opened.push_back(folder);
        if (!fail_with.empty()) return error(fail_with);
        return ok_status();
    }
    std::mutex mutex;
    std::vector<std::filesystem::path> opened;
    std::string fail_with;
};

class RecordingEventSink final : public EventSink {
public:
    struct Event {
        std::string name;
        std::string payload;
    };
    void emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex);
        events.push_back({std::string(event), std::move(payload_json)});
    }
    std::vector<Event> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<Event> events;
};

class CoreFixture {
public:
    // `prepare` runs before start-up, e.g. to put store files in place; `adjust` changes the platform
    // before start-up (endpoints, Java search places, ...). No Java places are searched by default.
    explicit CoreFixture(const std::function<void(const TempHome&)>& prepare = {},
                         const std::function<void(Platform&)>& adjust = {});

    TempHome home;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<CountingUuidSource> uuids;
    std::shared_ptr<RecordingOpener> opener;
    std::shared_ptr<RecordingEventSink> events;
    Core core;

    AppState& state() { return *core.state; }
    Dispatcher& dispatcher() { return *core.dispatcher; }
    std::filesystem::path root() const { return home.data_root(); }
    // Runs a command on this thread, as the page would call it.
    CommandReply call(const std::string& name, const std::string& args_json = "{}") {
        return core.dispatcher->call_now(name, args_json);
    }
};

}  // namespace vorn::testing
