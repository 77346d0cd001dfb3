// Installing a JDK of about 200 MB from a loopback Adoptium, against the same work done by
// `curl -o`, `sha256sum` and `tar xzf` on the same archive. Prints both times and the ratio.
//
//   build/bench/java_install [--size-mb 200] [--runs 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "java/java_install.h"
#include "net/digest.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "support/fake_jdk.h"
#include "support/fake_services.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts a copy and picks the upper middle for even counts; runs is kept at least 1, so the vector
// is never empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The processes are started through the given starter. The result is true only when the child
// started and exited successfully.
bool run(vorn::ProcessStarter& starter, std::vector<std::string> argv) {
    vorn::SpawnOptions options;
    options.argv = std::move(argv);
    options.new_session = false;
    auto child = starter.start(options);
    return child && (*child)->wait().success();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size_mb = 200;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        // --size-mb is not clamped. A non-numeric value reads as 0, while --runs is raised to at
        // least 1.
        if (std::strcmp(argv[i], "--size-mb") == 0) size_mb = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);

    auto work = vorn::create_private_temp_dir("vorn-bench-java-");
    if (!work) {
        std::fprintf(stderr, "no temporary folder: %s\n", work.error().c_str());
        return 1;
    }
    // The installer's temporary archive lands beside the reference's, on the same disk.
    ::setenv("TMPDIR", work->c_str(), 1);

    // The payload compresses to about two thirds, like a real JDK.
    std::fprintf(stderr, "generating a fake JDK archive of about %zu MB...\n", size_mb);
    // The uncompressed payload is asked to be 1.5 times the target. For 200 that is 314,572,800
    // bytes, which compresses to roughly 200 MB.
    std::string archive = vorn::testing::fake_jdk_tar_gz("jdk-21.0.2+13/", "21.0.2", size_mb * 1024 * 1024 * 3 / 2);
    std::string sha256 = vorn::digest_hex(vorn::DigestKind::Sha256, archive);

    vorn::test::FakeServices fake;
    // The assets route reports the archive's SHA-256, so our installer can check the download
    // against it.
    fake.on("GET", vorn::testing::adoptium_assets_path(21),
            vorn::test::FakeResponse::json(vorn::testing::adoptium_assets_json(sha256)));
    fake.on("GET", vorn::testing::adoptium_binary_path(21), vorn::test::FakeResponse::bytes(std::move(archive)));
    // The same binary route feeds the curl reference, so both sides fetch identical bytes.
    std::string binary_url = fake.url(vorn::testing::adoptium_binary_path(21));

    vorn::PosixProcessStarter starter;
    std::vector<double> ours, reference;
    std::size_t archive_bytes = 0;
    for (int i = 0; i < runs; ++i) {
        {
            // The home and the core live only in this block. Each install starts in a fresh home
            // and is torn down before the reference runs.
            vorn::testing::TempHome home;
            vorn::Platform platform;
            platform.folders = home.folders();
            platform.java_places = vorn::JavaSearchPlaces{};
            vorn::ServiceEndpoints endpoints;
            endpoints.adoptium = fake.url();
            // The Adoptium endpoint is the fake's base URL.
            platform.endpoints = std::make_shared<const vorn::ServiceEndpoints>(endpoints);
            auto core = vorn::start_core(platform);
            if (!core) {
                std::fprintf(stderr, "start-up failed: %s\n", core.error().c_str());
                return 1;
            }
            auto start = Clock::now();
            auto installed = vorn::install_temurin_jdk(*core->state, 21, {});
            // The time is recorded before checking success; a failure exits anyway.
            ours.push_back(seconds_since(start));
            if (!installed) {
                std::fprintf(stderr, "install failed: %s\n", installed.error().c_str());
                return 1;
            }
        }
        {
            fs::path dir = *work / ("reference-" + std::to_string(i));
            fs::create_directories(dir / "jdk-21");
            fs::path file = dir / "vorn-jdk-21.tar.gz";
            auto start = Clock::now();
            // The && chain stops at the first failing step. The timing covers whatever ran, and
            // sha256sum's output is discarded, so only the hashing work counts.
            bool ok = run(starter, {"curl", "-s", "--noproxy", "*", "-o", file.string(), binary_url}) &&
                      run(starter, {"sh", "-c", "sha256sum \"$0\" >/dev/null", file.string()}) &&
                      run(starter, {"tar", "xzf", file.string(), "-C", (dir / "jdk-21").string()});
            reference.push_back(seconds_since(start));
            if (!ok) {
                std::fprintf(stderr, "reference failed\n");
                return 1;
            }
            // The size comes from the downloaded file. It is overwritten each run, so the last
            // run's size is printed.
            archive_bytes = fs::file_size(file);
            fs::remove_all(dir);
        }
        std::fprintf(stderr, "run %d: ours %.2f s, reference %.2f s\n", i + 1, ours.back(), reference.back());
    }
    std::error_code ec;
    fs::remove_all(*work, ec);

    double ours_s = median(ours);
    double reference_s = median(reference);
    std::printf("java_install: archive %.1f MB, %d runs (medians)\n", archive_bytes / 1048576.0, runs);
    std::printf("  install_temurin_jdk            %.2f s\n", ours_s);
    std::printf("  curl -o + sha256sum + tar xzf  %.2f s\n", reference_s);
    std::printf("  ratio %.2f (aim: at most 1.20)\n", ours_s / reference_s);
    return 0;
}
