// Version-list addresses, the lookup's fallbacks against a loopback service, and the primary file.
#include "modpacks/modrinth_versions.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fake_services.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;

TEST(ModrinthVersionsUrl, FiltersAsOneElementArrays) {
    struct Case {
        std::string project, game_version, loader, expected;
    };
    // In each case (project, game version, loader, expected path), "all" or an empty value adds no
    // filter, and "vanilla" adds no loader filter. Loaders come before game versions, and the
    // project id is percent-encoded like any path text.
    for (const auto& c : std::vector<Case>{
             {"x", "all", "vanilla", "/project/x/version"},
             {"x", "", "", "/project/x/version"},
             {"x", "1.21.4", "all", "/project/x/version?game_versions=%5B%221.21.4%22%5D"},
             {"x", "1.21.4", "fabric",
              "/project/x/version?loaders=%5B%22fabric%22%5D&game_versions=%5B%221.21.4%22%5D"},
             // The loader keeps its case; nothing is JSON-escaped, only percent-encoded.
             {"a/b c", "all", "Neo\"Forge", "/project/a%2Fb%20c/version?loaders=%5B%22Neo%22Forge%22%5D"},
         }) {
        EXPECT_EQ(modrinth_versions_url("http://h/v2", c.project, c.game_version, c.loader),
                  "http://h/v2" + c.expected)
            << c.project << " " << c.game_version << " " << c.loader;
    }
}

class ModrinthLookup : public ::testing::Test {
  protected:
    // A real HTTP client without a proxy, so the requests reach the loopback fake.
    ModrinthLookup() : client(HttpClient::create(HttpProfile::shared(), ProxySettings{}).value()) {}

    // Answers the version list of project "p" from `found` by query; anything else is an empty list.
    void serve(std::map<std::string, std::string> found) {
        // found is captured by value, so the handler keeps its own copy after serve returns.
        fake.on_call("GET", "/v2/project/p/version", [found](const test::RecordedRequest& request) {
            auto it = found.find(request.query);
            // The lookup treats this 404 as "no versions" and moves on to its next request, as the
            // "[]" results below show.
            return it == found.end() ? FakeResponse::json(R"({"error":"not found"})", 404)
                                     : FakeResponse::json(it->second);
        });
    }
    // The query of each request in the order received; "" stands for a request with no query.
    std::vector<std::string> queries() const {
        std::vector<std::string> asked;
        for (const auto& request : fake.requests()) asked.push_back(request.query);
        return asked;
    }

    FakeServices fake;
    HttpClientPtr client;
};

const std::string kFabric = "loaders=%5B%22fabric%22%5D";
const std::string kGame1214 = "game_versions=%5B%221.21.4%22%5D";
const std::string kGame121 = "game_versions=%5B%221.21%22%5D";

TEST_F(ModrinthLookup, RelaxesItsFiltersStepByStep) {
    struct Case {
        std::string game_version, loader;
        bool allow_fallback;
        std::map<std::string, std::string> found;
        std::vector<std::string> asked;
        std::string result;
    };
    const std::string v = R"([{"id":"v1"},{"id":"v2"}])";
    // Each case: input game version and loader, whether fallbacks are allowed, which queries are
    // answered, the queries expected in order, and the list returned. Trace for case 3: fabric
    // with 1.21.4, then fabric with 1.21, then fabric alone, then no filter, which is the only one
    // answered, giving v.
    for (const auto& c : std::vector<Case>{
             // The major.minor line is tried without dropping the loader, also without fallbacks.
             {"1.21.4",
              "fabric",
              false,
              {{kFabric + "&" + kGame121, v}},
              {kFabric + "&" + kGame1214, kFabric + "&" + kGame121},
              v},
             {"1.21.4", "fabric", false, {}, {kFabric + "&" + kGame1214, kFabric + "&" + kGame121}, "[]"},
             {"1.21.4",
              "fabric",
              true,
              {{"", v}},
              {kFabric + "&" + kGame1214, kFabric + "&" + kGame121, kFabric, ""},
              v},
             {"1.21.4",
              "fabric",
              true,
              {{kFabric, v}},
              {kFabric + "&" + kGame1214, kFabric + "&" + kGame121, kFabric},
              v},
             // 1.21 and 24w14a are their own lines.
             {"1.21", "fabric", false, {}, {kFabric + "&" + kGame121}, "[]"},
             {"24w14a", "", true, {}, {"game_versions=%5B%2224w14a%22%5D", ""}, "[]"},
             // The pack's lookup: one unfiltered request.
             {"all", "", true, {{"", v}}, {""}, v},
             // Loaders that add no filter: the unfiltered request is not sent twice.
             {"1.21.4", "vanilla", true, {}, {kGame1214, kGame121, ""}, "[]"},
             {"", "all", true, {}, {""}, "[]"},
         }) {
        // The log is cleared and the handler replaced per case, so queries() sees only this case's
        // requests.
        fake.clear_log();
        serve(c.found);
        auto versions =
            find_modrinth_versions(*client, fake.url("/v2"), "p", c.game_version, c.loader, c.allow_fallback);
        // The lookup succeeds even when every request got a 404; the result is then an empty list.
        ASSERT_TRUE(versions) << versions.error();
        EXPECT_EQ(nlohmann::json(*versions).dump(), c.result) << c.game_version << " " << c.loader;
        EXPECT_EQ(queries(), c.asked) << c.game_version << " " << c.loader << " " << c.allow_fallback;
    }
}

TEST_F(ModrinthLookup, TheFirstErrorEndsIt) {
    // A dropped connection, and a 200 whose body is not JSON, are errors rather than an empty
    // answer.
    for (auto failure : {FakeResponse::dropped(), FakeResponse::text("<html>", 200, "text/html")}) {
        fake.clear_log();
        fake.on_sequence("GET", "/v2/project/p/version", {failure, FakeResponse::json(R"([{"id":"v"}])")});
        auto versions = find_modrinth_versions(*client, fake.url("/v2"), "p", "1.21.4", "fabric", true);
        EXPECT_FALSE(versions);
        // The lookup stops at the first error, so the next, successful answer is never requested.
        EXPECT_EQ(fake.count("/v2/project/p/version"), 1u);
    }
}

TEST(ModrinthPrimaryFile, MarkedPrimaryElseTheFirst) {
    struct Case {
        std::string version;
        std::optional<std::string> file;
    };
    // A file counts as primary only when "primary" is exactly true; with none, the first element
    // is returned even when it is no object. A non-array "files", an empty array and a top-level
    // array each give no file.
    for (const auto& c : std::vector<Case>{
             {R"({"files":[{"primary":false,"n":"A"},{"primary":true,"n":"B"},{"primary":true,"n":"C"}]})",
              R"({"n":"B","primary":true})"},
             {R"({"files":[{"n":"A"},{"n":"B"}]})", R"({"n":"A"})"},
             {R"({"files":[{"primary":"true","n":"A"},{"primary":1,"n":"B"}]})",
              R"({"n":"A","primary":"true"})"},
             {R"({"files":[7,{"primary":true,"n":"B"}]})", R"({"n":"B","primary":true})"},
             {R"({"files":["x"]})", R"("x")"},
             {R"({"files":[]})", std::nullopt},
             {R"({"files":{"0":{}}})", std::nullopt},
             {R"({})", std::nullopt},
             {R"([{"files":[{}]}])", std::nullopt},
         }) {
        auto file = primary_file(nlohmann::json::parse(c.version));
        // nlohmann objects dump with their keys sorted, which is why the expected texts put "n"
        // before "primary".
        EXPECT_EQ(file ? std::optional(file->dump()) : std::nullopt, c.file) << c.version;
    }
}

}  // namespace
}  // namespace vorn
