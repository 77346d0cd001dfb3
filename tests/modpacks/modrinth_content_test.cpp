// Content installation end to end: the harness against a loopback Modrinth and file host.
#include <gtest/gtest.h>

#include <filesystem>

#include "modpacks/fake_modrinth.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FakeModrinth;
using test::FakeResponse;
using test::FakeServices;

// The first start's instance: Fabric 1.21.11 in the folder "Vorn".
class ModrinthContent : public ::testing::Test {
  protected:
    // nlohmann's default object keeps its keys sorted, so install(1, "A") dumps as
    // {"args":{"instanceId":"vorn-default","projectId":"A"},"cmd":"modrinth_install_content","id":1}.
    // Answers are looked up by id, so each line in a run needs its own.
    std::string install(int id, const std::string& project, const std::string& instance = "vorn-default") {
        return json{{"id", id},
                    {"cmd", "modrinth_install_content"},
                    {"args", {{"projectId", project}, {"instanceId", instance}}}}
            .dump();
    }
    // All lines go to one harness run. A non-zero exit is recorded as a failure together with the
    // harness's errors, but the result is still returned so the answers can be checked.
    test::HarnessRun run(const std::vector<std::string>& lines) {
        auto result = test::run_modrinth_harness(home, fake, lines);
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }
    fs::path instance_folder() const { return home.data_root() / "instances" / "Vorn"; }
    // Every file below the data root's instances folder, relative to it.
    std::vector<std::string> instance_files() const {
        std::vector<std::string> files;
        // Without an instances folder the list is empty, instead of the iterator throwing.
        if (!fs::exists(home.data_root() / "instances")) return files;
        for (const auto& entry : fs::recursive_directory_iterator(home.data_root() / "instances")) {
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(home.data_root() / "instances"));
        }
        // Sorted because recursive_directory_iterator order is unspecified; paths such as
        // "Vorn/mods/a.jar" then compare stably.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Registers a mod project whose versions answer only a 1.21.11 plus fabric query, the
    // instance's game version and loader.
    void mod_project(const std::string& id, json versions) {
        modrinth.project(id, {{"project_type", "mod"}, {"title", id + " title"}});
        modrinth.versions(id, "1.21.11", "fabric", std::move(versions));
    }

    testing::TempHome home;
    FakeServices fake;
    FakeModrinth modrinth{fake};
};

TEST_F(ModrinthContent, FollowsRequiredDependenciesTwoLevelsDeepOnce) {
    // A's dependencies cover each kind: B with no type, C optional, one naming only a version, E
    // incompatible, and H required. Only B and H are followed.
    mod_project("A", json::array({FakeModrinth::version(
                         "va", json::array({modrinth.file("a.jar", "A")}),
                         json::array({json{{"project_id", "B"}},  // no type counts as required
                                      json{{"project_id", "C"}, {"dependency_type", "optional"}},
                                      json{{"version_id", "vx"}, {"dependency_type", "required"}},
                                      json{{"project_id", "E"}, {"dependency_type", "incompatible"}},
                                      FakeModrinth::required("H")}))}));
    // B needs A again (the same version: handled already) and F; F's own needs are not looked at.
    mod_project("B", json::array({FakeModrinth::version(
                         "vb", json::array({modrinth.file("b.jar", "B")}),
                         json::array({FakeModrinth::required("A"), FakeModrinth::required("F")}))}));
    mod_project("F", json::array({FakeModrinth::version("vf", json::array({modrinth.file("f.jar", "F")}),
                                                        json::array({FakeModrinth::required("G")}))}));
    mod_project("G", json::array({FakeModrinth::version("vg", json::array({modrinth.file("g.jar", "G")}))}));
    // H has versions only under any game version with no loader. The fabric queries for 1.21.11
    // and 1.21 find nothing, so H becomes a warning rather than an install.
    modrinth.versions("H", "all", "",
                      json::array({FakeModrinth::version("vh", json::array({modrinth.file("h.jar", "H")}))}));

    auto result = run({install(1, "A")});
    EXPECT_EQ(result.answer_text(1), R"({"id":1,"ok":true,"value":{"installed":["a.jar","b.jar","f.jar"],)"
                                     R"("warnings":["No compatible dependency version for H"]}})");
    EXPECT_EQ(instance_files(),
              (std::vector<std::string>{"Vorn/mods/a.jar", "Vorn/mods/b.jar", "Vorn/mods/f.jar"}));
    EXPECT_EQ(testing::read_file(instance_folder() / "mods" / "f.jar"), "F");
    // Dependencies keep the loader and take no fallback: H is asked for 1.21.11 and 1.21 only.
    EXPECT_EQ(fake.count("/v2/project/H/version"), 2u);
    for (auto path : {"/v2/project/C/version", "/v2/project/E/version", "/v2/project/G/version",
                      "/v2/project/G", "/v2/project/B", "/files/g.jar"}) {
        EXPECT_EQ(fake.count(path), 0u) << path;
    }
    std::vector<std::string> order;
    for (const auto& request : fake.requests()) order.push_back(request.path);
    // Depth first: each dependency's file is fetched before the next sibling is looked up, and B's
    // own needs (A again, then F) come before H. Dependencies go straight to their version list
    // without a project request.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "/v2/project/A", "/v2/project/A/version", "/files/a.jar", "/v2/project/B/version",
                         "/files/b.jar", "/v2/project/A/version", "/v2/project/F/version", "/files/f.jar",
                         "/v2/project/H/version", "/v2/project/H/version"}));
}

TEST_F(ModrinthContent, ADependencysTroubleIsAWarningOrNothing) {
    mod_project("M", json::array({FakeModrinth::version(
                         "vm", json::array({modrinth.file("m.jar", "M")}),
                         json::array({FakeModrinth::required("X"), FakeModrinth::required("Y"),
                                      FakeModrinth::required("Z"), FakeModrinth::required("W")}))}));
    // X's version lookup connection is dropped; of M's four dependencies, this is the only failure
    // reported, as a warning.
    modrinth.versions_answer("X", "1.21.11", "fabric", FakeResponse::dropped());
    // Y's file has no url and Z's name is "..". As dependencies both are skipped silently, while
    // the same files fail the whole call when they belong to the chosen project.
    mod_project("Y", json::array({FakeModrinth::version("vy", json::array({json{{"filename", "y.jar"}}}))}));
    auto hostile = modrinth.file("z.jar", "Z");
    hostile["filename"] = "..";
    mod_project("Z", json::array({FakeModrinth::version("vz", json::array({hostile}))}));
    mod_project("W", json::array({FakeModrinth::version("vw", json::array({modrinth.file("w.jar", "W")}))}));

    auto result = run({install(1, "M")});
    auto value = result.answer(1)["value"];
    EXPECT_EQ(value["installed"].dump(), R"(["m.jar","w.jar"])") << result.answer_text(1);
    ASSERT_EQ(value["warnings"].size(), 1u) << result.answer_text(1);
    const auto warning = value["warnings"][0].get<std::string>();
    // rfind at position 0 is a prefix test; the next line requires some reason text after the
    // prefix.
    EXPECT_EQ(warning.rfind("Dependency X failed: ", 0), 0u) << warning;
    EXPECT_GT(warning.size(), std::string("Dependency X failed: ").size());
    EXPECT_EQ(instance_files(), (std::vector<std::string>{"Vorn/mods/m.jar", "Vorn/mods/w.jar"}));
    // Z's file is never requested, so its name is rejected before any download.
    EXPECT_EQ(fake.count("/files/z.jar"), 0u);
}

TEST_F(ModrinthContent, FolderByTypeAndOnlyTheNamesLastPart) {
    modrinth.project("S", {{"project_type", "shader"}, {"title", "Shiny"}});
    // Shaders are looked up without a loader and fall back to any game version.
    modrinth.versions("S", "all", "",
                      json::array({FakeModrinth::version("vs", json::array({modrinth.file("s.zip", "S")}))}));
    // R and P are asked for without a loader but are found at the instance's exact game version.
    modrinth.project("R", {{"project_type", "resourcepack"}});
    modrinth.versions("R", "1.21.11", "",
                      json::array({FakeModrinth::version("vr", json::array({modrinth.file("r.zip", "R")}))}));
    // A modpack project is stored as a plain file in mods, not unpacked, as the expected p.mrpack
    // below shows.
    modrinth.project("P", {{"project_type", "modpack"}});
    modrinth.versions(
        "P", "1.21.11", "",
        json::array({FakeModrinth::version("vp", json::array({modrinth.file("p.mrpack", "P")}))}));
    // N's name climbs out with ../ and Q's uses a backslash; both are cut down to the part after
    // the last / or \.
    auto escape = modrinth.file("escape.jar", "E");
    escape["filename"] = "../../../escape.jar";
    auto backslash = modrinth.file("x.jar", "X");
    backslash["filename"] = "sub\\x.jar";
    mod_project("N", json::array({FakeModrinth::version("vn", json::array({escape}))}));
    mod_project("Q", json::array({FakeModrinth::version("vq", json::array({backslash}))}));

    auto result = run({install(1, "S"), install(2, "R"), install(3, "P"), install(4, "N"), install(5, "Q")});
    EXPECT_EQ(result.answer(1)["value"].dump(), R"({"installed":["s.zip"],"warnings":[]})");
    EXPECT_EQ(result.answer(2)["value"].dump(), R"({"installed":["r.zip"],"warnings":[]})");
    EXPECT_EQ(result.answer(3)["value"].dump(), R"({"installed":["p.mrpack"],"warnings":[]})");
    // The name is listed as the version gives it; the file lands under its last part.
    EXPECT_EQ(result.answer(4)["value"].dump(), R"({"installed":["../../../escape.jar"],"warnings":[]})");
    EXPECT_EQ(result.answer(5)["value"].dump(), R"({"installed":["sub\\x.jar"],"warnings":[]})");
    EXPECT_EQ(instance_files(),
              (std::vector<std::string>{"Vorn/mods/escape.jar", "Vorn/mods/p.mrpack", "Vorn/mods/x.jar",
                                        "Vorn/resourcepacks/r.zip", "Vorn/shaderpacks/s.zip"}));
    // Three lookups for S: 1.21.11, then 1.21, then any game version, which is where its only
    // version is.
    EXPECT_EQ(fake.count("/v2/project/S/version"), 3u);
    // The ../ name wrote nothing up at the data root.
    EXPECT_FALSE(fs::exists(home.data_root() / "escape.jar"));
}

TEST_F(ModrinthContent, APresentFileIsCheckedAndKeptOrReplaced) {
    auto kept = modrinth.file("kept.jar", "good");
    auto stale = modrinth.file("stale.jar", "new");
    mod_project("K", json::array({FakeModrinth::version("vk", json::array({kept}),
                                                        json::array({FakeModrinth::required("T")}))}));
    // T is a dependency, so present-file checking applies to pulled-in files too.
    mod_project("T", json::array({FakeModrinth::version("vt", json::array({stale}))}));
    // kept.jar already holds the served bytes and is kept without a download. stale.jar differs,
    // so it is fetched and overwritten. Both are reported as installed.
    testing::write_file(instance_folder() / "mods" / "kept.jar", "good");
    testing::write_file(instance_folder() / "mods" / "stale.jar", "old");

    auto result = run({install(1, "K")});
    EXPECT_EQ(result.answer(1)["value"].dump(), R"({"installed":["kept.jar","stale.jar"],"warnings":[]})");
    EXPECT_EQ(fake.count("/files/kept.jar"), 0u);
    EXPECT_EQ(testing::read_file(instance_folder() / "mods" / "stale.jar"), "new");
}

TEST_F(ModrinthContent, TheChosenProjectsFailures) {
    modrinth.project("N", {{"project_type", "mod"}});
    // gone drops the connection and html answers 200 with a page that is not JSON; N exists but
    // has no versions at all.
    fake.on("GET", "/v2/project/gone", FakeResponse::dropped());
    fake.on("GET", "/v2/project/html", FakeResponse::text("<html>", 200, "text/html"));
    mod_project("U", json::array({FakeModrinth::version("vu", json::array({json{{"filename", "u.jar"}}}))}));
    auto bad_digest = modrinth.file("d.jar", "D");
    // The listed SHA-1 is replaced so it no longer matches the served bytes, and the call fails
    // after fetching the file.
    bad_digest["hashes"]["sha1"] = std::string(40, '0');
    mod_project("D", json::array({FakeModrinth::version("vd", json::array({bad_digest}))}));
    auto local = modrinth.file("l.jar", "L");
    // A file: URL is not read from disk; the expected result below is a network error for it.
    local["url"] = "file:///etc/hostname";
    mod_project("L", json::array({FakeModrinth::version("vl", json::array({local}))}));
    // The length argument keeps the embedded NUL in the last name; without it the string would end
    // at "a".
    const std::vector<std::string> bad_names = {"..", "", "mods/", "NUL.jar", std::string("a\0b.jar", 7)};
    for (std::size_t i = 0; i < bad_names.size(); ++i) {
        auto file = modrinth.file("h" + std::to_string(i) + ".jar", "H");
        file["filename"] = bad_names[i];
        mod_project("H" + std::to_string(i), json::array({FakeModrinth::version("vh", json::array({file}))}));
    }
    // A version without files installs nothing and still succeeds.
    mod_project("O", json::array({FakeModrinth::version("vo", json::array())}));

    // Ids 1 to 8 here and 10 onward for the bad names, so no two requests share an id; id 1 names
    // an instance that does not exist.
    std::vector<std::string> lines = {install(1, "N", "nope"), install(2, "N"), install(3, "gone"),
                                      install(4, "html"),      install(5, "U"), install(6, "D"),
                                      install(7, "L"),         install(8, "O")};
    for (std::size_t i = 0; i < bad_names.size(); ++i)
        lines.push_back(install(10 + int(i), "H" + std::to_string(i)));
    auto result = run(lines);

    // Also asserts that the call failed. It returns an empty string when error is not a string, so
    // a missing error fails the comparisons below instead of throwing.
    auto error_of = [&](int id) {
        EXPECT_EQ(result.answer(id)["ok"], false) << result.answer_text(id);
        return result.answer(id)["error"].is_string() ? result.answer(id)["error"].get<std::string>() : "";
    };
    EXPECT_EQ(error_of(1), "Instance not found");
    EXPECT_EQ(error_of(2), "No compatible version of N found for 1.21.11 (fabric).");
    EXPECT_FALSE(error_of(3).empty());
    // The dropped-connection error must say something, but not mention Modrinth.
    EXPECT_EQ(error_of(3).find("Modrinth"), std::string::npos);
    EXPECT_EQ(error_of(4).rfind("error decoding response body", 0), 0u);
    // Unlike a dependency's, the chosen project's file without a url fails the whole call.
    EXPECT_EQ(error_of(5), "Missing file download URL");
    EXPECT_EQ(error_of(6), "SHA-1 mismatch for " + fake.url("/files/d.jar"));
    EXPECT_EQ(error_of(7).rfind("Network error for file:///etc/hostname: ", 0), 0u) << error_of(7);
    EXPECT_EQ(result.answer(8)["value"].dump(), R"({"installed":[],"warnings":[]})");
    for (std::size_t i = 0; i < bad_names.size(); ++i) {
        EXPECT_EQ(error_of(10 + int(i)), "Invalid file name: " + bad_names[i]);
    }
    // The project was asked once per call; N's version lookup retried 1.21 without dropping the loader.
    EXPECT_EQ(fake.count("/v2/project/N/version"), 2u);
    // None of the failing calls left a file behind, and O's empty version wrote nothing either.
    EXPECT_EQ(instance_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorn
