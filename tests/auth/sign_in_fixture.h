/*
 * Provides a fixture for sign-in tests. SetUp lays out the data directories under a temporary
 * home, sets the shared clock to kNow and creates a key-file secret protector. start then builds
 * an AppState with the given accounts, whose platform sends every sign-in endpoint to the fake
 * services and uses client id client-123. A test must call start before state() or context(),
 * because both dereference the shared state. The helpers build stored accounts, cached sessions
 * and profiles, use the state's own protector, and read the JSON stores written under the data
 * root.
 */
#pragma once
// An application state on a private temporary data root, whose sign-in services are one loopback fake
// (under the prefixes /ms, /xbl, /xsts and /mc), with a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/sign_in_context.h"
#include "auth/token_protection.h"
#include "lib/app_state.h"
#include "net/http_client.h"
#include "net/service_endpoints.h"
#include "model/launcher_settings.h"
#include "platform/key_file_protector.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "support/temp_home.h"

namespace vorn::auth::testing {

using nlohmann::json;
using test::FakeResponse;

// Counts s seconds from a default-constructed UtcTime.
inline UtcTime at_seconds(std::int64_t s) {
    return UtcTime{} + std::chrono::seconds(s);
}
// A fixed "now" well inside the range of every time form.
inline const UtcTime kNow = at_seconds(1'780'000'000);

class SignInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dirs_.root = home_.data_root();
        dirs_.game = dirs_.root / "game";
        dirs_.instances = dirs_.root / "instances";
        dirs_.runtimes = dirs_.root / "runtimes";
        dirs_.backups = dirs_.root / "backups";
        // Only the root is created here; the game, instance, runtime and backup directories are
        // left to the code under test.
        std::filesystem::create_directories(dirs_.root);
        clock_->set(kNow);
        // The key file sits under the config home, outside the data root. The same protector
        // object is handed to the platform, so protect and unprotect here match what the state
        // stores.
        protector_ = std::make_shared<KeyFileSecretProtector>(home_.config_home() / "vorn" / "token.key");
    }

    // Releases the state in TearDown, before the temporary home and the fake services are
    // destroyed with the fixture's members.
    void TearDown() override { state_.reset(); }

    // Builds the state with these accounts (and optionally a cached session for some of them).
    AppState& start(std::vector<Account> accounts = {}) {
        // All four service roots point at one fake server and differ only by path prefix.
        auto endpoints = std::make_shared<ServiceEndpoints>();
        endpoints->ms_login = fake_.url("/ms");
        endpoints->xbl_auth = fake_.url("/xbl");
        endpoints->xsts = fake_.url("/xsts");
        endpoints->mc_services = fake_.url("/mc");
        Platform platform;
        platform.clock = clock_;
        platform.uuids = std::make_shared<RandomUuidSource>();
        platform.endpoints = endpoints;
        platform.secrets = protector_;
        platform.events = std::make_shared<NullEventSink>();
        platform.http = HttpClient::create(HttpProfile::shared(), ProxySettings{}).value();
        LauncherSettings settings;
        settings.ms_client_id = "client-123";
        state_ = std::make_shared<AppState>(dirs_, std::move(platform), std::move(accounts),
                                            std::vector<Instance>{}, std::move(settings),
                                            std::vector<ServerEntry>{});
        return *state_;
    }

    AppState& state() { return *state_; }
    SignInContext context() { return sign_in_context(*state_); }

    // Both helpers call value(), so they assume the protector succeeds.
    std::string protect(std::string_view token) { return protect_secret(*protector_, token).value(); }
    std::string unprotect(std::string_view stored) { return unprotect_secret(*protector_, stored).value(); }

    // Parses a JSON file found directly under the data root by name.
    json read_store(std::string_view name) {
        return json::parse(vorn::testing::read_file(dirs_.root / name));
    }

    static Account microsoft_account(std::string id, std::string uuid, std::string refresh_encrypted = "") {
        Account a;
        a.id = std::move(id);
        // The username is "Old" plus the id's last two characters, so "ms-01" gives "Old01". The
        // id must have at least two characters. The stored expiry falls before kNow.
        a.username = "Old" + a.id.substr(a.id.size() - 2);
        a.uuid = std::move(uuid);
        a.type = "microsoft";
        a.refresh_encrypted = std::move(refresh_encrypted);
        a.expires_at = "2026-01-01T00:00:00+00:00";
        a.skin_url = "http://skins.invalid/old.png";
        return a;
    }

    static Account offline_account(std::string id, std::string name, std::string uuid) {
        Account a;
        a.id = std::move(id);
        a.username = std::move(name);
        a.uuid = std::move(uuid);
        a.type = "offline";
        return a;
    }

    // A cached Microsoft session with a fixed name and UUID; only the token and expiry vary.
    static GameSession session(std::string token, UtcTime expires_at) {
        GameSession s;
        s.username = "Cached";
        s.uuid = "cached-uuid";
        s.access_token = std::move(token);
        s.expires_at = expires_at;
        s.is_microsoft = true;
        return s;
    }

    // Successful answers for the whole Xbox and game-services chain, ending in this profile.
    void script_game_services(const json& profile, std::int64_t mc_expires_in = 86400) {
        fake_.on("POST", "/xbl/user/authenticate", FakeResponse::json(R"({"Token":"XBL-USER"})"));
        fake_.on("POST", "/xsts/xsts/authorize",
                 FakeResponse::json(R"({"Token":"XSTS-TOKEN","DisplayClaims":{"xui":[{"uhs":"UHS1"}]}})"));
        fake_.on(
            "POST", "/mc/authentication/login_with_xbox",
            FakeResponse::json(json{{"access_token", "MC-TOKEN"}, {"expires_in", mc_expires_in}}.dump()));
        fake_.on("GET", "/mc/minecraft/profile", FakeResponse::json(profile.dump()));
    }

    // The profile has one active skin and one active cape aliased "Migrator", so the cape read
    // back should be named Migrator.
    static json profile(std::string id, std::string name = "Steve") {
        return json{{"id", std::move(id)},
                    {"name", std::move(name)},
                    {"skins", json::array({{{"state", "ACTIVE"}, {"url", "http://textures.invalid/skin"}}})},
                    {"capes", json::array({{{"id", "cape-1"},
                                            {"alias", "Migrator"},
                                            {"url", "http://textures.invalid/c1"},
                                            {"state", "ACTIVE"}}})}};
    }

    vorn::testing::TempHome home_;
    DataDirs dirs_;
    test::FakeServices fake_;
    // The clock is shared with the platform, so a test can move time after start.
    std::shared_ptr<vorn::testing::FixedClock> clock_ = std::make_shared<vorn::testing::FixedClock>();
    std::shared_ptr<SecretProtector> protector_;
    std::shared_ptr<AppState> state_;
};

}  // namespace vorn::auth::testing
