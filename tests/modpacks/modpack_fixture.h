/*
 * Builds a fresh AppState for each modpack test. SetUp lays out the data folders under a temporary
 * home, points the five service endpoints it sets at the one fake server, and fills the Platform
 * with a fixed clock, counting UUIDs and the shared recording sink. It then constructs the state
 * with no accounts, instances, servers or saved settings. Tests call state() and read back what
 * happened through the recorded events and the instances folder, so state() is only usable after
 * SetUp has run.
 */
#pragma once
// An application state on a private data root whose outside services are one loopback fake
// (CurseForge API under /cfapi, project files under /cffiles, CDN under /cdn, loader meta under
// /fabric and /quilt), with recorded events.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/data_dirs.h"
#include "model/json_io.h"
#include "modpacks/raw_zip.h"
#include "net/http_client.h"
#include "net/service_endpoints.h"
#include "support/core_fixture.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "support/temp_home.h"

namespace vorn::testing {

using nlohmann::json;
using test::FakeResponse;

class ModpackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dirs_.root = home_.data_root();
        dirs_.game = dirs_.root / "game";
        dirs_.instances = dirs_.root / "instances";
        dirs_.runtimes = dirs_.root / "runtimes";
        dirs_.backups = dirs_.root / "backups";
        for (const auto& d : {dirs_.root, dirs_.game, dirs_.instances, dirs_.runtimes, dirs_.backups})
            std::filesystem::create_directories(d);
        auto endpoints = std::make_shared<ServiceEndpoints>();
        endpoints->curseforge_api = fake_.url("/cfapi");
        endpoints->curseforge_files = fake_.url("/cffiles");
        endpoints->curseforge_cdn = fake_.url("/cdn");
        endpoints->fabric_meta = fake_.url("/fabric");
        endpoints->quilt_meta = fake_.url("/quilt");
        Platform platform;
        // A fixed clock and a counting UUID source keep times and generated ids the same from run
        // to run, so tests can compare them exactly.
        platform.clock = std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1});
        platform.uuids = std::make_shared<CountingUuidSource>();
        platform.endpoints = endpoints;
        platform.events = events_;
        // The HTTP client is a real one; only the endpoints it reaches are fake, so requests go
        // over loopback to fake_.
        platform.http = HttpClient::create(HttpProfile::shared(), ProxySettings{}).value();
        state_ = std::make_shared<AppState>(dirs_, std::move(platform), std::vector<Account>{},
                                            std::vector<Instance>{}, LauncherSettings{},
                                            std::vector<ServerEntry>{});
    }

    AppState& state() { return *state_; }
    std::filesystem::path scratch(const std::string& name) const { return home_.path() / "in" / name; }
    // An archive in the scratch folder whose first entry is the JSON document `index_name`.
    std::filesystem::path archive(const std::string& file_name, const std::string& index_name, const json& index,
                                  std::vector<RawZipEntry> more = {}) const {
        // Inserted at the front so the index is the zip's first entry; `more` is taken by value,
        // so the caller's list is left unchanged.
        more.insert(more.begin(), RawZipEntry{index_name, index.dump()});
        auto path = scratch(file_name);
        write_raw_zip(path, more);
        return path;
    }

    // The "import-progress" payloads so far, parsed.
    std::vector<json> progress() {
        std::vector<json> out;
        for (const auto& e : events_->snapshot())
            if (e.name == "import-progress") out.push_back(json::parse(e.payload));
        return out;
    }
    // "stage progress" of each event, in order.
    std::vector<std::string> stages() {
        std::vector<std::string> out;
        for (const auto& p : progress())
            out.push_back(p["stage"].get<std::string>() + " " + std::to_string(p["progress"].get<int>()));
        return out;
    }
    std::vector<std::filesystem::path> instance_folders() const {
        std::vector<std::filesystem::path> out;
        // Only top-level entries, in directory_iterator order, which is unspecified, so callers
        // should not rely on the order.
        for (const auto& e : std::filesystem::directory_iterator(dirs_.instances)) out.push_back(e.path());
        return out;
    }

    // Declared first so it is destroyed last: state_, events_ and fake_ are torn down before the
    // temporary home they point into goes away.
    TempHome home_;
    DataDirs dirs_;
    test::FakeServices fake_;
    // Created at construction, before SetUp runs, so the Platform and the event helpers above
    // share one sink.
    std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
    std::shared_ptr<AppState> state_;
};

}  // namespace vorn::testing
