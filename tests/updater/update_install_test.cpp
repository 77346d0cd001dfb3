// install_updates on a started core, with the feed and its files on a loopback server.
#include "updater/update_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "lib/instance_dirs.h"
#include "lib/instance_jobs.h"
#include "model/event_payloads.h"
#include "model/json_io.h"
#include "model/visuals_state.h"
#include "net/digest.h"
#include "support/core_fixture.h"
#include "support/eventually.h"
#include "support/fake_services.h"
#include "updater/self_replace.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeServices;
using testing::read_file;
using testing::write_file;

// Records what would be started instead of starting it.
class RecordingStarter final : public ProcessStarter {
  public:
    // Each call is recorded under the mutex. When fail_with is set, it comes back as the error;
    // otherwise a real `true` process is returned, so the caller gets a valid ChildProcess and
    // nothing from options is run.
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override {
        std::lock_guard lock(mutex);
        started.push_back(options);
        if (!fail_with.empty()) return error(fail_with);
        SpawnOptions harmless;
        harmless.argv = {"true"};
        return PosixProcessStarter().start(harmless);
    }
    std::mutex mutex;
    std::vector<SpawnOptions> started;
    std::string fail_with;
};

class InstallUpdates : public ::testing::Test {
  protected:
    // The hook sends the feed to the fake server, process starts to the recording starter, and
    // exit requests to two shared atomics. The lambda captures copies of the shared_ptrs rather
    // than this: exits counts the calls and exit_code keeps the last code. starter, exits and
    // exit_code are declared before fx, so they exist when the hook runs.
    InstallUpdates()
        : fx({}, [this](Platform& platform) {
              auto endpoints = std::make_shared<ServiceEndpoints>();
              endpoints->update_feed = feed.url();
              platform.endpoints = endpoints;
              platform.processes = starter;
              platform.request_exit = [exits = exits, code = exit_code](int value) {
                  code->store(value);
                  ++*exits;
              };
          }) {}

    static std::string sha256(const std::string& body) { return digest_hex(DigestKind::Sha256, body); }
    // The launcher defaults to JSON null, which gives a feed with mods only.
    void serve_feed(const std::string& mods, const std::string& launcher = "null") {
        feed.on("GET", "/updates/manifest.json",
                FakeResponse::json(R"({"mods":)" + mods + R"(,"launcher":)" + launcher + "}"));
    }
    // url_or_parts is spliced in as raw JSON, either a url field or a parts array, so cases can
    // also supply blank or malformed values; sizeBytes defaults to 0.
    std::string mod_entry(const std::string& version, const std::string& url_or_parts, const std::string& sha,
                          std::uint64_t size = 0) {
        return R"({"version":")" + version + R"(","fileName":"x.jar",)" + url_or_parts + R"(,"sha256":")" +
               sha + R"(","sizeBytes":)" + std::to_string(size) + "}";
    }
    CommandReply install() { return fx.call("install_updates", "{}"); }
    // Decodes, in order, every update-progress event recorded so far and skips all other events.
    std::vector<UpdateProgressPayload> progress() {
        std::vector<UpdateProgressPayload> out;
        for (const auto& e : fx.events->snapshot()) {
            if (e.name == "update-progress")
                out.push_back(read_json_text<UpdateProgressPayload>(e.payload).value());
        }
        return out;
    }
    // Adds the instance to the shared state only; the mods folder is created on disk only when
    // with_mods is set, so otherwise the instance has no folder at all.
    void add_instance(const std::string& id, const std::string& mc_version, bool visuals, bool with_mods) {
        Instance i;
        i.id = id;
        i.name = id;
        i.folder_name = id;
        i.mc_version = mc_version;
        i.loader = "fabric";
        i.vorn_visuals = visuals;
        fx.state().instances.lock()->push_back(i);
        if (with_mods) fs::create_directories(instance_dir(fx.state().dirs, id) / "mods");
    }
    fs::path root() { return fx.root(); }

    FakeServices feed;
    std::shared_ptr<RecordingStarter> starter = std::make_shared<RecordingStarter>();
    std::shared_ptr<std::atomic<int>> exits = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> exit_code = std::make_shared<std::atomic<int>>(-1);
    testing::CoreFixture fx;
};

// Three 3000-byte parts are downloaded in turn and joined, and the checksum covers the joined 9000
// bytes. Only with-mods receives the archive: no-mods has no mods folder, old-line on 1.21.11 is
// outside the 26.x target, and switched-off has vorn_visuals false.
TEST_F(InstallUpdates, AModInPartsIsInstalledRecordedAndCopiedIntoInstances) {
    const std::string a(3000, 'a'), b(3000, 'b'), c(3000, 'c');
    // Each part is sent in 1500-byte pieces 150 ms apart, and chunked so no length is announced,
    // which is why total_bytes stays 0 below.
    for (auto [name, body] : {std::pair{"/p1", &a}, {"/p2", &b}, {"/p3", &c}}) {
        // Slow enough that each part sends an event whatever the machine's speed.
        feed.on("GET", name,
                FakeResponse::bytes(*body).slowly(1500, std::chrono::milliseconds(150)).chunked());
    }
    serve_feed(R"({"26.x":)" +
               mod_entry("1.2.0",
                         R"("parts":[")" + feed.url("/p1") + R"(",")" + feed.url("/p2") + R"(",")" +
                             feed.url("/p3") + R"("])",
                         sha256(a + b + c)) +
               "}");
    add_instance("with-mods", "26.1", true, true);
    add_instance("no-mods", "26.2", true, false);
    add_instance("old-line", "1.21.11", true, true);
    add_instance("switched-off", "26.1", false, true);
    // What an interrupted installation left goes with the next one.
    write_file(root() / "update_staging" / ".download-Ab12Cd" / "VornVisuals-26.x.jar.tmp",
               "half an archive");

    auto reply = install();
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(
        reply.body,
        R"({"updatedMods":["Vorn Visuals (26.x) v1.2.0"],"syncedInstances":["with-mods"],)"
        R"("launcherRelaunching":false,"message":"Vorn Visuals updated and verified — ready to play!"})");
    EXPECT_EQ(read_file(root() / "bundled_mods" / "VornVisuals-26.x.jar"), a + b + c);
    EXPECT_EQ(read_file(instance_dir(fx.state().dirs, "with-mods") / "mods" / "VornVisuals-26.x.jar"),
              a + b + c);
    EXPECT_FALSE(fs::exists(instance_dir(fx.state().dirs, "no-mods")));
    EXPECT_FALSE(fs::exists(instance_dir(fx.state().dirs, "old-line") / "mods" / "VornVisuals-26.x.jar"));
    EXPECT_FALSE(fs::exists(instance_dir(fx.state().dirs, "switched-off") / "mods" / "VornVisuals-26.x.jar"));
    // The leftover .download folder from the interrupted run has been removed along with the new
    // download's own files.
    EXPECT_TRUE(fs::is_empty(root() / "update_staging"));
    auto state = read_json_text<LocalVisualsState>(read_file(root() / "visuals_versions.json")).value();
    EXPECT_EQ(state.mods.at("26.x"),
              (InstalledModRecord{"1.2.0", sha256(a + b + c), "2026-03-01T12:00:00+00:00"}));

    auto events = progress();
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events.front().detail, "Connecting to download Vorn Visuals (26.x) v1.2.0...");
    // Downloading events carry 30, 60 or 90 percent, so dividing the percent by 30 gives the part
    // number: 30 is part 1/3 and 90 is part 3/3.
    std::set<std::uint32_t> percents;
    for (const auto& e : events) {
        if (e.stage != "downloading" || e.percent == 0) continue;
        const std::string part = " · part " + std::to_string(e.percent / 30) + "/3";
        EXPECT_EQ(e.total_bytes, 0u);
        EXPECT_EQ(e.detail.substr(e.detail.size() - part.size()), part) << e.detail;
        // Less than 0.1 MB has arrived in each part (at most 9000 bytes), so the size reads 0.0
        // MB.
        EXPECT_EQ(e.detail.rfind("Downloading Vorn Visuals (26.x) · 0.0 MB", 0), 0u) << e.detail;
        percents.insert(e.percent);
    }
    EXPECT_EQ(percents, (std::set<std::uint32_t>{30, 60, 90}));
    const auto n = events.size();
    // The last three events are verifying with all 9000 bytes, then installing, then complete; the
    // six-event minimum above makes n - 3 valid.
    EXPECT_EQ(events[n - 3].stage, "verifying");
    EXPECT_EQ(events[n - 3].downloaded_bytes, 9000u);
    EXPECT_EQ(events[n - 2], (UpdateProgressPayload{"installing", "Vorn Visuals (26.x)", 1, 1, 0, 0, 99,
                                                    "Installing Vorn Visuals (26.x) v1.2.0..."}));
    EXPECT_EQ(events[n - 1], (UpdateProgressPayload{"complete", "Vorn", 1, 1, 100, 100, 100,
                                                    "All updates installed and verified!"}));
    // There is no launcher entry, so nothing asks the application to exit.
    EXPECT_EQ(exits->load(), 0);
}

// The new archive goes into no instance that is being deleted or was deleted while it downloaded, even
// when the folder is still there (a delete that keeps the files).
TEST_F(InstallUpdates, NoArchiveGoesIntoAnInstanceBeingOrAlreadyDeleted) {
    // being-deleted is reserved for removal before the install begins, and deleted-meanwhile drops
    // out of the instance list while its archive is being served. Both keep their mods folders on
    // disk, and those folders must stay empty.
    const std::string body = "new archive";
    add_instance("kept", "26.1", true, true);
    add_instance("being-deleted", "26.1", true, true);
    add_instance("deleted-meanwhile", "26.1", true, true);
    feed.on_call("GET", "/mod.jar", [&](const test::RecordedRequest&) {
        auto instances = fx.state().instances.lock();
        std::erase_if(*instances, [](const Instance& i) { return i.id == "deleted-meanwhile"; });
        return FakeResponse::bytes(body);
    });
    serve_feed(R"({"26.x":)" + mod_entry("9", R"("url":")" + feed.url("/mod.jar") + "\"", sha256(body)) +
               "}");
    // The reservation is held in removal until the test ends, so it covers the whole install.
    auto removal = reserve_instance(fx.state().running, "being-deleted", InstanceJob::removal).reservation;
    ASSERT_TRUE(removal);

    auto reply = install();
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(read_json_text<UpdateInstallResult>(reply.body).value().synced_instances,
              std::vector<std::string>{"kept"});
    EXPECT_EQ(read_file(instance_dir(fx.state().dirs, "kept") / "mods" / "VornVisuals-26.x.jar"), body);
    for (const char* left : {"being-deleted", "deleted-meanwhile"})
        EXPECT_TRUE(fs::is_empty(instance_dir(fx.state().dirs, left) / "mods")) << left;
}

// A 10 MiB body sent with its length: the last downloading event reports 10485760 of 10485760
// bytes at 95 percent, with the size shown as 10.0 MB.
TEST_F(InstallUpdates, TheAnnouncedLengthBecomesTheTotal) {
    const std::string body(10 * 1024 * 1024, 'z');
    feed.on("GET", "/big.jar", FakeResponse::bytes(body));
    serve_feed(R"({"1.21.11":)" +
               mod_entry("2.1.0", R"("url":")" + feed.url("/big.jar") + "\"", sha256(body)) + "}");
    auto reply = install();
    ASSERT_TRUE(reply.ok) << reply.body;
    std::optional<UpdateProgressPayload> last;
    for (const auto& e : progress()) {
        if (e.stage == "downloading") last = e;
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, (UpdateProgressPayload{"downloading", "Vorn Visuals (1.21.11)", 1, 1, 10485760, 10485760,
                                            95, "Downloading Vorn Visuals (1.21.11) · 10.0 MB / 10.0 MB"}));
    EXPECT_EQ(read_file(root() / "bundled_mods" / "VornVisuals-1.21.11.jar").size(), body.size());
}

// Each case serves a one-mod feed and expects the install to fail with text starting as given,
// leaving no temporary file, no archive and no version record. Checksums 63 characters long or
// with a non-hex letter are refused before any download. A parts list with a blank entry, even one
// blank only by Unicode's measure, has no usable URL. A redirect to another host never reaches it.
TEST_F(InstallUpdates, RefusalsAndFailedDownloads) {
    test::FakeServices other("127.0.0.10");
    // Its empty request log after the loop shows that the redirect from /away.jar was never
    // followed.
    other.on("GET", "/x.jar", FakeResponse::bytes("x"));
    feed.on("GET", "/good.jar", FakeResponse::bytes("good"));
    feed.on("GET", "/away.jar", FakeResponse::redirect(other.url("/x.jar")));
    feed.on("GET", "/missing.jar", FakeResponse::json("{}", 404));
    feed.on("GET", "/cut.jar", FakeResponse::cut_off(std::string(4000, 'c')));
    const std::string good = sha256("good");
    const std::string policy =
        "Update URLs must use HTTPS for security (localhost HTTP is allowed only for local testing).";
    struct Case {
        std::string entry, error;
    };
    const Case cases[] = {
        {mod_entry("9", R"("url":")" + feed.url("/good.jar") + "\"", good.substr(1)),
         "Update manifest is missing a valid 64-character SHA-256 checksum for Vorn Visuals (26.x). Refusing "
         "unverified download."},
        {mod_entry("9", R"("url":")" + feed.url("/good.jar") + "\"", "g" + good.substr(1)),
         "Update manifest is missing a valid 64-character SHA-256 checksum for Vorn Visuals (26.x). Refusing "
         "unverified download."},
        {mod_entry("9", R"("parts":[")" + feed.url("/good.jar") + R"(", " "])", good),
         "No download URL found for Vorn Visuals (26.x)."},
        // Blank by Unicode's measure too: no-break and ideographic spaces.
        {mod_entry("9", R"("parts":[")" + feed.url("/good.jar") + R"(","\u00a0\u3000"])", good), "No download URL found for Vorn Visuals (26.x)."},
        {mod_entry("9", R"("url":"http://example.com/x.jar")", good), policy},
        {mod_entry("9", R"("url":")" + feed.url("/good.jar") + "\"", sha256("other")),
         "Security check failed: SHA-256 mismatch for Vorn Visuals (26.x). Download was rejected and "
         "deleted."},
        {mod_entry("9", R"("url":")" + feed.url("/away.jar") + "\"", good),
         "Failed downloading Vorn Visuals (26.x) (part 1/1): " + policy},
        {mod_entry("9", R"("parts":[")" + feed.url("/good.jar") + R"(",")" + feed.url("/missing.jar") + "\"]",
                   good),
         "Download server returned HTTP 404 Not Found for Vorn Visuals (26.x) (part 2/2)"},
        {mod_entry("9", R"("url":")" + feed.url("/cut.jar") + "\"", good),
         "Download interrupted for Vorn Visuals (26.x): "},
    };
    // Each round serves a feed holding only this case's entry, then installs against it.
    for (const auto& c : cases) {
        serve_feed(R"({"26.x":)" + c.entry + "}");
        auto reply = install();
        EXPECT_FALSE(reply.ok) << c.entry;
        EXPECT_EQ(reply.body.substr(0, c.error.size()), c.error) << c.entry;
        EXPECT_FALSE(fs::exists(root() / "update_staging" / "VornVisuals-26.x.jar.tmp")) << c.entry;
        EXPECT_FALSE(fs::exists(root() / "bundled_mods" / "VornVisuals-26.x.jar")) << c.entry;
        EXPECT_FALSE(fs::exists(root() / "visuals_versions.json")) << c.entry;
    }
    EXPECT_EQ(other.requests().size(), 0u);

    // The first item stays installed when the second fails.
    serve_feed(R"({"1.21.11":)" + mod_entry("3", R"("url":")" + feed.url("/good.jar") + "\"", good) +
               R"(,"26.x":)" + mod_entry("9", R"("url":")" + feed.url("/missing.jar") + "\"", good) + "}");
    // 1.21.11 is installed first, then 26.x fails with a 404: the first archive stays in place,
    // and the record gets no 26.x entry.
    EXPECT_FALSE(install().ok);
    EXPECT_EQ(read_file(root() / "bundled_mods" / "VornVisuals-1.21.11.jar"), "good");
    EXPECT_EQ(read_json_text<LocalVisualsState>(read_file(root() / "visuals_versions.json"))
                  .value()
                  .mods.count("26.x"),
              0u);
}

// A download ends once its server sends nothing for the stall limit, before the answer or within the
// body, and leaves nothing behind; one that keeps sending, however slowly, finishes past that limit.
TEST_F(InstallUpdates, ADownloadWhoseServerStopsSendingEnds) {
    using namespace std::chrono_literals;
    // /silent.jar answers only after ten minutes, /stuck.jar sends 1000 bytes and then pauses for
    // ten minutes, and /steady.jar sends 100 bytes every 100 ms.
    const std::string body(3000, 'j');
    feed.on("GET", "/silent.jar", FakeResponse::bytes(body).after(10min));
    feed.on("GET", "/stuck.jar", FakeResponse::bytes(body).slowly(1000, 10min));
    feed.on("GET", "/steady.jar", FakeResponse::bytes(body).slowly(100, 100ms));  // 30 pieces: about 3 s
    const std::string address = feed.url("/updates/manifest.json");
    auto serve_item = [&](const std::string& path) {
        serve_feed(R"({"26.x":)" + mod_entry("9", R"("url":")" + feed.url(path) + "\"", sha256(body)) + "}");
    };
    const std::pair<std::string, std::string> stalls[] = {
        {"/silent.jar",
         "Failed downloading Vorn Visuals (26.x) (part 1/1): error sending request: no data received for 1 "
         "seconds"},
        {"/stuck.jar",
         "Download interrupted for Vorn Visuals (26.x): error reading response body: no data received for 1 "
         "seconds"},
    };
    for (const auto& [path, text] : stalls) {
        serve_item(path);
        // Called directly rather than through the command, so the stall limit can be 1 s; both
        // stalls must leave update_staging empty.
        auto result = run_update_installation(fx.state(), address, 1s);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error(), text);
        EXPECT_TRUE(fs::is_empty(root() / "update_staging")) << path;
        EXPECT_FALSE(fs::exists(root() / "bundled_mods" / "VornVisuals-26.x.jar")) << path;
    }

    serve_item("/steady.jar");
    // About 3 s in total against a 2 s limit, but with 100 ms gaps, so it finishes.
    auto steady = run_update_installation(fx.state(), address, 2s);
    ASSERT_TRUE(steady) << steady.error();
    EXPECT_EQ(steady->updated_mods, std::vector<std::string>{"Vorn Visuals (26.x) v9"});
    EXPECT_EQ(read_file(root() / "bundled_mods" / "VornVisuals-26.x.jar"), body);
}

// An empty mods map gives the up-to-date message and never creates update_staging. A 503 manifest
// makes the status line the whole reply. A running game blocks the install before the feed is
// contacted, which the empty log after clear_log proves.
TEST_F(InstallUpdates, NothingToDoOrNotNow) {
    serve_feed("{}");
    auto reply = install();
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(read_json_text<UpdateInstallResult>(reply.body).value().message, "Vorn is already up to date.");
    EXPECT_FALSE(fs::exists(root() / "update_staging"));

    feed.on("GET", "/updates/manifest.json", FakeResponse::json("{}", 503));
    EXPECT_EQ(install().body, "Update server returned HTTP 503 Service Unavailable");

    fx.state().running->lock()->emplace("inst", RunningGame{});
    feed.clear_log();
    EXPECT_EQ(install().body, "Please close Minecraft before installing Vorn updates.");
    EXPECT_TRUE(feed.requests().empty());
}

// The first install runs through the dispatcher and is held inside the /slow.jar handler until
// release is set. A second install during that time is refused at once, and once the first
// finishes the guard is free again.
TEST_F(InstallUpdates, OneInstallationAtATime) {
    const std::string body = "slow";
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    feed.on_call("GET", "/slow.jar", [&, released](const test::RecordedRequest&) {
        ++waiting;
        released.wait();
        return FakeResponse::bytes(body);
    });
    serve_feed(R"({"26.x":)" + mod_entry("9", R"("url":")" + feed.url("/slow.jar") + "\"", sha256(body)) +
               "}");

    std::promise<CommandReply> first;
    fx.dispatcher().call("install_updates", "{}",
                         [&](CommandReply reply) { first.set_value(std::move(reply)); });
    while (waiting.load() == 0) std::this_thread::yield();  // the first one is downloading
    // This runs while the first install is still blocked in the handler, which waiting > 0
    // confirmed.
    EXPECT_EQ(install().body, "Vorn updates are already being installed.");
    release.set_value();
    auto answer = first.get_future().get();
    EXPECT_TRUE(answer.ok) << answer.body;

    serve_feed("{}");
    EXPECT_TRUE(install().ok);  // released again
}

// The mod is installed and the launcher is staged as update_staging/Vorn.new.exe. The replacement
// script is then started once, in a new session, as /bin/sh script pid staged target, where pid is
// this process and target is what /proc/self/exe resolves to. The script and its folder are mode
// 0700 and the script holds self_replace_script(). Exit with code 0 is requested exactly once.
TEST_F(InstallUpdates, AStagedLauncherStartsTheReplacementAndEndsTheApplication) {
    const std::string mod = "mod", launcher = "#!/bin/sh\n";
    feed.on("GET", "/mod.jar", FakeResponse::bytes(mod));
    feed.on("GET", "/vorn", FakeResponse::bytes(launcher));
    serve_feed(
        R"({"26.x":)" + mod_entry("9", R"("url":")" + feed.url("/mod.jar") + "\"", sha256(mod)) + "}",
        R"({"version":"1.2","url":")" + feed.url("/vorn") + R"(","sha256":")" + sha256(launcher) + R"("})");
    auto reply = install();
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(reply.body,
              R"({"updatedMods":["Vorn Visuals (26.x) v9"],"syncedInstances":[],)"
              R"("launcherRelaunching":true,"message":"Vorn Launcher update verified — relaunching now!"})");
    const fs::path staged = root() / "update_staging" / "Vorn.new.exe";
    EXPECT_EQ(read_file(staged), launcher);
    EXPECT_EQ(read_file(root() / "bundled_mods" / "VornVisuals-26.x.jar"), mod);
    // The last progress event counts two items, the mod and the launcher.
    EXPECT_EQ(progress().back(), (UpdateProgressPayload{"relaunching", "Vorn Launcher", 2, 2, 100, 100, 100,
                                                        "Applying vorn_tests update and relaunching..."}));

    ASSERT_EQ(starter->started.size(), 1u);
    const auto argv = starter->started[0].argv;
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "/bin/sh");
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(fs::path(argv[1]).filename(), "vorn-self-update-" + pid + ".sh");
    EXPECT_EQ(argv[2], pid);
    EXPECT_EQ(argv[3], staged.string());
    EXPECT_EQ(argv[4], fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(starter->started[0].new_session);
    EXPECT_EQ(read_file(argv[1]), std::string(self_replace_script()));
    struct stat st {};
    ASSERT_EQ(::stat(argv[1].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(fs::path(argv[1]).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The recorded script was never run, so its folder is removed here.
    fs::remove_all(fs::path(argv[1]).parent_path());

    ASSERT_TRUE(testing::eventually([&] { return exits->load() != 0; }));
    EXPECT_EQ(exits->load(), 1);
    EXPECT_EQ(exit_code->load(), 0);
    // The guard stays taken until the application has ended.
    EXPECT_EQ(install().body, "Vorn updates are already being installed.");
}

// When the starter fails, its message becomes the reply, the staged file stays and no exit is
// requested. The guard is released, so the next install stages the launcher again, starts it and
// asks to exit.
TEST_F(InstallUpdates, AReplacementThatCannotStartIsTheAnswer) {
    const std::string launcher = "new";
    feed.on("GET", "/vorn", FakeResponse::bytes(launcher));
    serve_feed("{}", R"({"version":"2.0","url":")" + feed.url("/vorn") + R"(","sha256":")" +
                         sha256(launcher) + R"("})");
    starter->fail_with = "No such file or directory";
    auto reply = install();
    EXPECT_EQ(reply.body, "Failed launching self-updater: No such file or directory");
    EXPECT_TRUE(fs::exists(root() / "update_staging" / "Vorn.new.exe"));
    EXPECT_EQ(exits->load(), 0);
    starter->fail_with.clear();
    EXPECT_TRUE(install().ok);  // not stuck behind the guard
    // The second start succeeded, so its script folder is removed here.
    fs::remove_all(fs::path(starter->started.back().argv[1]).parent_path());
    EXPECT_TRUE(testing::eventually([&] { return exits->load() != 0; }));
}

}  // namespace
}  // namespace vorn
