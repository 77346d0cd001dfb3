// The game files of a launch from a loopback mirror: about 4,000 asset objects (most a few KB, a tail of
// a few MB), 60 libraries and a 25 MB client archive, generated from a fixed seed.
//
// cold: our preparation (asset index and objects, libraries, natives, client) into an empty game folder
//       against `curl --parallel --parallel-max 16` fetching the same files, in alternating order;
// warm: the same preparation with every file present against `sha1sum` of the same files through
//       `xargs -P`; prints the number of game-file requests ours made (it should be 0).
//
//   build/bench/game_files [--runs 3] [--objects 4000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/event_sink.h"
#include "minecraft/game_files.h"
#include "net/digest.h"
#include "net/http_client.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "support/fake_services.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// One file the preparation must produce. It is fetched from the mirror route, and verify checks it
// at the relative path under both our game folder and the reference's folder, against its SHA-1.
struct ServedFile {
    std::string path;      // on the mirror
    std::string relative;  // under the game folder
    std::string sha1;
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes a copy to sort, and picks the upper middle when the count is even: {1, 2, 3, 4} gives 3.
// An empty vector would index out of range; main keeps runs at least 1.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// True only when the child both started and exited successfully.
bool run(std::vector<std::string> argv) {
    vorn::SpawnOptions options;
    options.argv = std::move(argv);
    options.new_session = false;
    auto child = vorn::PosixProcessStarter().start(options);
    return child && (*child)->wait().success();
}

// Bytes that compress like game files do: some repetition, mostly noise.
std::string payload(std::mt19937_64& random, std::size_t size) {
    // The buffer is filled 8 bytes per random draw. A size that is not a multiple of 8 takes part
    // of the last word: 500 bytes use 62 full words plus 4 bytes of a 63rd.
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t word = random();
        std::memcpy(out.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return out;
}

struct Mirror {
    vorn::test::FakeServices fake;
    json document;
    // The order is: objects, then the index, then the 60 libraries, then the client, as the
    // constructor calls serve.
    std::vector<ServedFile> files;  // everything a preparation fetches, index included
    std::size_t bytes = 0;

    // Hashes, counts and records the body, then registers a GET route on the fake that returns it.
    void serve(const std::string& path, const std::string& relative, std::string body) {
        std::string sha1 = vorn::digest_hex(vorn::DigestKind::Sha1, body);
        bytes += body.size();
        files.push_back({path, relative, sha1});
        fake.on("GET", path, vorn::test::FakeResponse::bytes(std::move(body)));
    }

    Mirror(int object_count) {
        // The fixed seed makes every run produce the same bytes and hashes.
        std::mt19937_64 random(20260301);
        std::uniform_int_distribution<std::size_t> small(500, 12 * 1024);
        std::uniform_int_distribution<std::size_t> large(1024 * 1024, 4 * 1024 * 1024);
        json objects = json::object();
        for (int i = 0; i < object_count; ++i) {
            // Objects at indices 199, 399, … take 1–4 MB and all others 500 B–12 KB. With 4000
            // objects that gives 20 large ones.
            std::size_t size = i % 200 == 199 ? large(random) : small(random);
            std::string body = payload(random, size);
            std::string hash = vorn::digest_hex(vorn::DigestKind::Sha1, body);
            objects["minecraft/generated/" + std::to_string(i)] = {{"hash", hash}, {"size", size}};
            // Both the route and the target path fan out by the hash's first two hex characters,
            // so a hash beginning "ab" lives under objects/ab/.
            serve("/objects/" + hash.substr(0, 2) + "/" + hash, "assets/objects/" + hash.substr(0, 2) + "/" + hash,
                  std::move(body));
        }
        // The index is built only after every object, so it lists them all. It is served and
        // recorded like any other file, so verify checks it too.
        std::string index = json{{"objects", objects}}.dump();
        std::string index_sha1 = vorn::digest_hex(vorn::DigestKind::Sha1, index);
        serve("/indexes/bench.json", "assets/indexes/bench.json", index);

        std::uniform_int_distribution<std::size_t> library_size(30 * 1024, 2 * 1024 * 1024);
        json libraries = json::array();
        // Each library entry carries an absolute URL on the fake and the SHA-1 of the exact body
        // served there.
        for (int i = 0; i < 60; ++i) {
            std::string name = "lib" + std::to_string(i);
            std::string relative = "org/bench/" + name + "/1.0/" + name + "-1.0.jar";
            std::string body = payload(random, library_size(random));
            std::string sha1 = vorn::digest_hex(vorn::DigestKind::Sha1, body);
            serve("/libraries/" + relative, "libraries/" + relative, std::move(body));
            libraries.push_back({{"name", "org.bench:" + name + ":1.0"},
                                 {"downloads", {{"artifact", {{"path", relative}, {"url", fake.url("/libraries/" + relative)}, {"sha1", sha1}}}}}});
        }
        std::string client = payload(random, 25 * 1024 * 1024);
        std::string client_sha1 = vorn::digest_hex(vorn::DigestKind::Sha1, client);
        // The relative path uses the same version string that prepare passes in its context, and
        // verify checks the client there.
        serve("/client.jar", "versions/1.21.11/1.21.11.jar", std::move(client));
        document = {{"assets", "bench"},
                    {"assetIndex", {{"url", fake.url("/indexes/bench.json")}, {"sha1", index_sha1}}},
                    {"libraries", libraries},
                    {"downloads", {{"client", {{"url", fake.url("/client.jar")}, {"sha1", client_sha1}}}}}};
    }
};

// Our preparation of the game files; false with a message on failure.
bool prepare(const Mirror& mirror, const vorn::HttpClient& http, const fs::path& root) {
    vorn::NullEventSink events;
    // The instance's natives folder is created before preparation starts.
    fs::create_directories(root / "instance" / "natives");
    vorn::GameFilesContext context{http,     events, "bench", "1.21.11", root / "game", root / "instance",
                                   mirror.fake.url("/objects"), mirror.fake.url("/maven"), {}};
    // The steps run in order. A failed step's error is rewrapped into the next step's result type,
    // so later steps are skipped and the first error reaches the final check. The class path from
    // install_libraries feeds install_client.
    auto assets = vorn::install_assets(context, mirror.document);
    auto class_path = assets ? vorn::install_libraries(context, mirror.document, std::nullopt)
                             : vorn::Result<std::vector<std::string>>(vorn::error(assets.error()));
    vorn::Status client = class_path ? vorn::install_client(context, mirror.document, *class_path)
                                     : vorn::Status(vorn::error(class_path.error()));
    if (!client) std::fprintf(stderr, "preparation failed: %s\n", client.error().c_str());
    return static_cast<bool>(client);
}

// Every file present with its digest.
bool verify(const Mirror& mirror, const fs::path& game) {
    // Stops at the first missing or mismatched file. A file that cannot be read has no digest and
    // fails the same way.
    for (const auto& file : mirror.files) {
        auto digest = vorn::file_digest_hex(vorn::DigestKind::Sha1, game / file.relative);
        if (!digest || *digest != file.sha1) {
            std::fprintf(stderr, "bad file %s\n", file.relative.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int object_count = 4000;
    // Arguments are read in pairs, so an unknown flag skips itself and its value, and a lone
    // trailing flag is ignored. A non-numeric count reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--objects") == 0) object_count = std::max(1, std::atoi(argv[i + 1]));
    }
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    auto work = vorn::create_private_temp_dir("vorn-bench-files-");
    if (!work) return 1;

    std::fprintf(stderr, "generating %d asset objects, 60 libraries and a 25 MB client...\n", object_count);
    Mirror mirror(object_count);
    auto http = vorn::HttpClient::create(vorn::HttpProfile::shared());
    if (!http) return 1;

    // The reference's work lists: a curl config of every file, and the list for sha1sum.
    fs::path curl_config = *work / "curl.config";
    {
        // One url/output pair per file. Outputs copy the relative layout under work/ref so the
        // same verify applies, and curl's --create-dirs makes the folders.
        std::ofstream out(curl_config);
        for (const auto& file : mirror.files) {
            out << "url = \"" << mirror.fake.url(file.path) << "\"\noutput = \"" << (*work / "ref" / file.relative).string()
                << "\"\n";
        }
    }

    std::vector<double> cold_ours, cold_reference, warm_ours, warm_reference;
    std::size_t warm_requests = 0;
    // root is removed at the end of every iteration, so each cold preparation starts from an empty
    // folder.
    for (int i = 0; i < runs; ++i) {
        fs::path root = *work / ("ours-" + std::to_string(i));
        auto cold_run_ours = [&] {
            auto start = Clock::now();
            // Only the preparation is timed; verification runs after the time is recorded.
            if (!prepare(mirror, **http, root)) return false;
            cold_ours.push_back(seconds_since(start));
            return verify(mirror, root / "game");
        };
        auto cold_run_reference = [&] {
            // The reference folder is cleared before timing, so curl writes every file anew.
            fs::remove_all(*work / "ref");
            auto start = Clock::now();
            if (!run({"curl", "-s", "--noproxy", "*", "--parallel", "--parallel-max", "16", "--create-dirs", "-K",
                      curl_config.string()})) {
                std::fprintf(stderr, "curl failed\n");
                return false;
            }
            cold_reference.push_back(seconds_since(start));
            return verify(mirror, *work / "ref");
        };
        // The order alternates, so that neither side always runs on the other's dirty pages.
        bool cold_done = i % 2 == 0 ? cold_run_ours() && cold_run_reference() : cold_run_reference() && cold_run_ours();
        if (!cold_done) return 1;

        // The log is cleared so the count covers only the warm preparation. warm_requests is
        // overwritten each run, so the last run's count is printed.
        mirror.fake.clear_log();
        auto start = Clock::now();
        if (!prepare(mirror, **http, root)) return 1;
        warm_ours.push_back(seconds_since(start));
        warm_requests = mirror.fake.requests().size();

        fs::path list = *work / "files.txt";
        {
            std::ofstream out(list);
            // Paths are NUL-separated for xargs -0. The default mirror has 4062 files (4000
            // objects, the index, 60 libraries, the client), so -n 64 makes 64 sha1sum calls, up
            // to 16 at a time.
            for (const auto& file : mirror.files) out << (root / "game" / file.relative).string() << '\0';
        }
        start = Clock::now();
        // "$0" is the list path passed as an argument after the script, so the path is never
        // spliced into the shell text.
        if (!run({"sh", "-c", "xargs -0 -P 16 -n 64 sha1sum < \"$0\" > /dev/null", list.string()})) return 1;
        warm_reference.push_back(seconds_since(start));
        fs::remove_all(root);
        std::fprintf(stderr, "run %d: cold %.2f s vs %.2f s, warm %.3f s vs %.3f s\n", i + 1, cold_ours.back(),
                     cold_reference.back(), warm_ours.back(), warm_reference.back());
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing, so the results still print.
    fs::remove_all(*work, ec);

    std::printf("game_files: %zu files, %.1f MB, %d runs (medians), every file SHA-1 verified\n", mirror.files.size(),
                mirror.bytes / 1048576.0, runs);
    // Each ratio divides the two medians; it is not a median of per-run ratios.
    std::printf("  cold  ours %.2f s   curl --parallel --parallel-max 16 %.2f s   ratio %.2f (aim: at most 1.10)\n",
                median(cold_ours), median(cold_reference), median(cold_ours) / median(cold_reference));
    std::printf("  warm  ours %.3f s   sha1sum through xargs -P 16 %.3f s   ratio %.2f (aim: at most 1.20)\n",
                median(warm_ours), median(warm_reference), median(warm_ours) / median(warm_reference));
    std::printf("  warm  game-file requests: %zu\n", warm_requests);
    return 0;
}
