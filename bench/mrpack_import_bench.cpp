// Modpack import against curl: a ".mrpack" of 200 files (50 KB to 5 MB, spread as real mods are, each
// with SHA-1 and SHA-512) is imported from a loopback mirror, and the same files are fetched from the
// same mirror by `curl --parallel --parallel-max 10`. Prints both times and the ratio (goal: <= 1.2).
//
//   build/bench/mrpack_import [rounds]
#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "modpacks/mrpack_import.h"
#include "net/digest.h"
#include "platform/private_temp.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Sets both how many files are generated and how many downloads run_ours requires.
constexpr int kFiles = 200;

struct MirrorFile {
    std::string name;
    std::string sha1;
    std::string sha512;
};

// Sizes drawn log-uniformly between 50 KB and 5 MB (many small mods, a few large ones), random content.
std::vector<MirrorFile> generate_mirror(const fs::path& folder) {
    // The fixed seed gives the same sizes, bytes and hashes on every run.
    std::mt19937_64 rng(20260301);
    // Sizes are drawn uniformly in log space. The midpoint gives exp of the mean of the logs,
    // sqrt(50e3 × 5e6) ≈ 500 KB, so about half the files fall below 500 KB.
    std::uniform_real_distribution<double> log_size(std::log(50e3), std::log(5e6));
    std::vector<MirrorFile> files;
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
        auto size = static_cast<std::size_t>(std::exp(log_size(rng)));
        std::string data(size, '\0');
        // Filled 8 bytes per draw, with the last word cut to whatever remains.
        for (std::size_t at = 0; at < size; at += 8) {
            auto word = rng();
            std::memcpy(data.data() + at, &word, std::min<std::size_t>(8, size - at));
        }
        MirrorFile file{"mod-" + std::to_string(i) + ".jar", vorn::digest_hex(vorn::DigestKind::Sha1, data),
                        vorn::digest_hex(vorn::DigestKind::Sha512, data)};
        // Written in binary to the folder the loopback server mounts.
        std::ofstream(folder / file.name, std::ios::binary) << data;
        files.push_back(std::move(file));
    }
    return files;
}

// The pack holds only modrinth.index.json, so everything imported must be downloaded.
bool write_pack(const fs::path& path, const std::string& index) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) return false;
    // A freep of 0 leaves the buffer owned by the caller. libzip reads it at zip_close, and index
    // outlives this whole call.
    zip_source_t* source = zip_source_buffer(archive, index.data(), index.size(), 0);
    // If the add fails, the source was not taken over, so it is freed here and the archive is
    // discarded without being written.
    if (zip_file_add(archive, "modrinth.index.json", source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // An optional positional round count; a missing, non-numeric or negative value falls back as
    // written to 3 or to at least 1.
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto work = vorn::create_private_temp_dir("vorn-bench-mrpack-");
    if (!work) {
        std::fprintf(stderr, "temporary folder: %s\n", work.error().c_str());
        return 1;
    }
    const fs::path root = *work;
    std::printf("generating %d files...\n", kFiles);
    auto files = generate_mirror(root / "mirror");
    std::uintmax_t total_bytes = 0;
    for (const auto& f : files) total_bytes += fs::file_size(root / "mirror" / f.name);

    httplib::Server server;
    // 32 worker threads let many parallel downloads be served at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    vorn::test::prepare_loopback_server(server);
    server.set_mount_point("/", (root / "mirror").string());
    // The OS picks the port. The wait loop below keeps requests from starting before the listener
    // runs.
    int port = server.bind_to_any_port("127.0.0.1");
    vorn::test::widen_listen_backlog(port);
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

    nlohmann::json list = nlohmann::json::array();
    // Each entry targets mods/<name>, with one download URL and both hashes.
    for (const auto& f : files)
        list.push_back({{"path", "mods/" + f.name},
                        {"downloads", {base + f.name}},
                        {"hashes", {{"sha1", f.sha1}, {"sha512", f.sha512}}}});
    nlohmann::json index = {{"formatVersion", 1},
                            {"game", "minecraft"},
                            {"name", "Bench"},
                            {"files", list},
                            {"dependencies", {{"minecraft", "1.21.1"}, {"fabric-loader", "0.16.9"}}}};
    const fs::path pack = root / "bench.mrpack";
    if (!write_pack(pack, index.dump())) {
        std::fprintf(stderr, "cannot write the pack\n");
        return 1;
    }
    const fs::path curl_config = root / "curl.cfg";
    {
        std::ofstream cfg(curl_config);
        for (const auto& f : files)
            cfg << "url = \"" << base << f.name << "\"\noutput = \"" << (root / "curl-out" / f.name).string()
                << "\"\n";
    }

    // All data folders sit under root/data; only the instances folder is created up front.
    vorn::DataDirs dirs{root / "data", root / "data/game", root / "data/instances", root / "data/runtimes",
                        root / "data/backups"};
    fs::create_directories(dirs.instances);
    vorn::Platform platform;
    platform.clock = std::make_shared<vorn::SystemClock>();
    platform.uuids = std::make_shared<vorn::RandomUuidSource>();
    platform.events = std::make_shared<vorn::NullEventSink>();
    platform.endpoints = std::make_shared<const vorn::ServiceEndpoints>();
    platform.http = vorn::HttpClient::create(vorn::HttpProfile::shared(), vorn::ProxySettings{}).value();
    vorn::AppState state(dirs, std::move(platform), {}, {}, {}, {});

    auto run_ours = [&]() -> double {
        auto start = Clock::now();
        auto result = vorn::import_mrpack(state, pack, 4096);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Any warning, or any download count other than kFiles, ends the benchmark with status 1.
        if (!result || !result->warnings.empty() || result->files_downloaded != kFiles) {
            std::fprintf(stderr, "import failed: %s\n",
                         result ? result->warnings.front().c_str() : result.error().c_str());
            std::exit(1);
        }
        // The imported instance is removed so the next import does not meet an existing folder.
        fs::remove_all(dirs.instances / result->instance.folder_name);
        return seconds;
    };
    auto run_curl = [&]() -> double {
        fs::create_directories(root / "curl-out");
        // --fail makes HTTP errors give a nonzero status. The config path is single-quoted for the
        // shell.
        std::string command = "curl --silent --show-error --fail --parallel --parallel-max 10 --config '" +
                              curl_config.string() + "'";
        auto start = Clock::now();
        int status = std::system(command.c_str());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != 0) {
            std::fprintf(stderr, "curl failed (%d)\n", status);
            std::exit(1);
        }
        fs::remove_all(root / "curl-out");
        return seconds;
    };

    std::vector<double> ours, curl;
    // Results of the warm-up pair are discarded.
    run_ours();  // warm-up: page cache and connections
    run_curl();
    for (int r = 0; r < rounds; ++r) {
        // Alternate the order so that neither side always runs on a warmer machine.
        if (r % 2 == 0) {
            ours.push_back(run_ours());
            curl.push_back(run_curl());
        } else {
            // Odd rounds run curl first, mirroring the even rounds.
            curl.push_back(run_curl());
            ours.push_back(run_ours());
        }
        std::printf("round %d: import %.3f s, curl %.3f s\n", r + 1, ours.back(), curl.back());
    }
    double ours_median = median(ours), curl_median = median(curl);
    std::printf("%d files, %.1f MB\n", kFiles, static_cast<double>(total_bytes) / 1e6);
    std::printf("import_mrpack (median): %.3f s\n", ours_median);
    std::printf("curl --parallel-max 10 (median): %.3f s\n", curl_median);
    std::printf("ratio import / curl: %.2f (goal <= 1.20)\n", ours_median / curl_median);

    // stop ends listen_after_bind, so the thread can then be joined.
    server.stop();
    listener.join();
    // Removed only after the server has stopped, since it serves from root/mirror.
    fs::remove_all(root);
    return 0;
}
