// The search: its addresses, the hit members, and the command end to end against a loopback service.
#include "modpacks/modrinth_search.h"

#include <gtest/gtest.h>

#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;

// Each case pairs a query with the address text expected after "/v2/search?".
TEST(ModrinthSearchUrl, QueryFacetsAndPaging) {
    struct Case {
        ModrinthSearchQuery query;
        std::string expected;  // after "/v2/search?"
    };
    // Every case asks for one page of 24 hits sorted by downloads; only the offset comes from the
    // query.
    const std::string page = "&limit=24&offset=0&index=downloads";
    // The query fields are, in order, text, project type, loader, game version, category and
    // offset. The facets are a JSON array of one-element arrays, percent-encoded as a whole.
    for (const auto& c : std::vector<Case>{
             // An empty type searches mods; the loader is lower-cased.
             {{"", "", "Fabric", "", "", 0},
              "query=&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Afabric%22%5D%5D" + page},
             // A shader search takes no loader facet; "all" means no filter.
             {{"", "shader", "fabric", "all", "all", 0},
              "query=&facets=%5B%5B%22project_type%3Ashader%22%5D%5D" + page},
             // The comparison with "all" is exact: "All" filters.
             {{"", "mod", "All", "", "", 0},
              "query=&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Aall%22%5D%5D" + page},
             {{"", "modpack", "vanilla", "", "", 0},
              "query=&facets=%5B%5B%22project_type%3Amodpack%22%5D%2C%5B%22categories%3Avanilla%22%5D%5D" +
                  page},
             // All four groups in order, the query percent-encoded.
             {{"sodium extra", "mod", "fabric", "1.21.4", "Utility", 48},
              "query=sodium%20extra&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Afabric%22%"
              "5D%2C"
              "%5B%22versions%3A1.21.4%22%5D%2C%5B%22categories%3Autility%22%5D%5D&limit=24&offset=48&index="
              "downloads"},
             // Non-ASCII bytes and JSON escapes are encoded after the facet text is written.
             {{"é&x=1", "resourcepack", "", "", "Ä\"", 0},
              "query=%C3%A9%26x%3D1&facets=%5B%5B%22project_type%3Aresourcepack%22%5D%2C%5B%22categories%3A%"
              "C3%A4"
              "%5C%22%22%5D%5D" +
                  page},
         }) {
        // The query text goes into the failure message, so a failing case can be told apart.
        EXPECT_EQ(modrinth_search_url("http://h/v2", c.query), "http://h/v2/search?" + c.expected)
            << c.query.query;
    }
}

// Each case pairs a raw hit with the hit expected from it; any member of the wrong type or out of
// range keeps its default.
TEST(ModrinthSearchHits, OddMembersTakeTheirDefaults) {
    struct Case {
        std::string hit;
        ModrinthSearchHit expected;
    };
    ModrinthSearchHit defaults;
    // The default project type is the one passed to modrinth_hit_from_json, "modpack" here, so a
    // hit without a usable type takes it.
    defaults.project_type = "modpack";
    // with copies the defaults and applies one change, so each case states only the members it
    // expects to be read.
    auto with = [&](auto change) {
        auto hit = defaults;
        change(hit);
        return hit;
    };
    // In case 1, project_id wins over id and follows over followers, and non-string list items are
    // dropped. Case 2 falls back to id and followers because project_id is a number and follows is
    // missing.
    for (const auto& c : std::vector<Case>{
             {R"({"project_id":"AANobbMI","id":"other","slug":"sodium","title":"Sodium","description":"Fast",
                  "icon_url":"https://i/x.png","downloads":100,"follows":12,"followers":99,
                  "categories":["fabric",3,"utility",null],"project_type":"mod","author":"jelly",
                  "versions":["1.21.4",{"v":1},"1.21"]})",
              {"AANobbMI",
               "sodium",
               "Sodium",
               "Fast",
               "https://i/x.png",
               100,
               12,
               {"fabric", "utility"},
               "mod",
               "jelly",
               {"1.21.4", "1.21"}}},
             {R"({"project_id":7,"id":"fallback","followers":99})", with([](auto& h) {
                  h.id = "fallback";
                  h.followers = 99;
              })},
             {R"({"follows":-1,"downloads":2.5})", defaults},
             {R"({"follows":1.5,"followers":-3,"downloads":-1})", defaults},
             {R"({"follows":"12","followers":4,"title":5,"categories":"fabric","project_type":null})",
              with([](auto& h) { h.followers = 4; })},
             {R"({"downloads":18446744073709551615})",
              with([](auto& h) { h.downloads = 18446744073709551615u; })},
             {R"("not an object")", defaults},
             {"[1,2]", defaults},
         }) {
        EXPECT_EQ(modrinth_hit_from_json(nlohmann::json::parse(c.hit), "modpack"), c.expected) << c.hit;
    }
}

// Runs the harness binary in a temporary home with the service address pointed at the loopback
// fake.
class ModrinthSearchCommand : public ::testing::Test {
  protected:
    test::HarnessRun run(const std::vector<std::string>& lines) {
        auto env = home.env();
        env.emplace_back("VORN_MODRINTH_URL", fake.url());
        // NO_PROXY keeps the loopback requests away from any proxy set in the environment.
        env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
        auto result = test::run_harness(VORN_BUILD_DIR "/vorn-harness", lines, env);
        EXPECT_EQ(result.exit_code, 0) << result.errors;
        return result;
    }

    testing::TempHome home;
    FakeServices fake;
};

TEST_F(ModrinthSearchCommand, AnswersOnePageInTheServicesOrder) {
    // The second hit is the number 17; the answer keeps it as a hit with every member at its
    // default, rather than dropping it.
    fake.on("GET", "/v2/search", FakeResponse::json(R"({"total_hits":1234,"hits":[
                {"project_id":"P1","title":"One","downloads":5,"follows":2,"categories":["fabric"]},
                17]})"));
    // An empty project type searches mods, the loader is lower-cased, and category "all" adds no
    // facet. This shows in the request target checked below.
    auto result = run({R"({"id":1,"cmd":"modrinth_search","args":{"query":"sodium extra","projectType":"",)"
                       R"("loader":"Fabric","gameVersion":"1.21.4","category":"all","offset":48}})"});
    // Each hit is renamed for the answer (project_id to id, icon_url to iconUrl, follows to
    // followers) and takes project type "mod" from the request. The total comes from total_hits.
    EXPECT_EQ(
        result.answer_text(1),
        R"({"id":1,"ok":true,"value":{"hits":[)"
        R"({"id":"P1","slug":"","title":"One","description":"","iconUrl":"","downloads":5,"followers":2,)"
        R"("categories":["fabric"],"projectType":"mod","author":"","versions":[]},)"
        R"({"id":"","slug":"","title":"","description":"","iconUrl":"","downloads":0,"followers":0,)"
        R"("categories":[],"projectType":"mod","author":"","versions":[]}],"total":1234}})");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(
        request.target,
        "/v2/search?query=sodium%20extra&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Afabric"
        "%22%5D%2C%5B%22versions%3A1.21.4%22%5D%5D&limit=24&offset=48&index=downloads");
    // The search is sent without any credentials.
    EXPECT_FALSE(request.has_header("Authorization"));
}

TEST_F(ModrinthSearchCommand, FailuresAndOddAnswers) {
    // The query comes first in the address, so it tells the cases apart.
    fake.on_call("GET", "/v2/search", [&](const test::RecordedRequest& request) {
        // The query is the address's first parameter, so the text before the first '&' is "query="
        // followed by the case name.
        auto query = request.query.substr(0, request.query.find('&'));
        if (query == "query=status") return FakeResponse::json(R"({"error":"bad facets"})", 400);
        if (query == "query=array") return FakeResponse::json(R"([{"project_id":"x"}])");
        if (query == "query=count") return FakeResponse::json(R"({"total_hits":-4,"hits":{"0":{}}})");
        if (query == "query=html") return FakeResponse::text("<html>busy</html>", 502, "text/html");
        return FakeResponse::dropped();
    });
    auto line = [](int id, const std::string& query) {
        return R"({"id":)" + std::to_string(id) + R"(,"cmd":"modrinth_search","args":{"query":")" + query +
               R"(","projectType":"mod","loader":"","gameVersion":"","category":"","offset":0}})";
    };
    auto result =
        run({line(1, "status"), line(2, "array"), line(3, "count"), line(4, "html"), line(5, "gone")});
    // An error status, an array body and wrongly shaped members each give an empty page with ok
    // true, and a negative total_hits becomes 0.
    const std::string empty = R"({"hits":[],"total":0})";
    EXPECT_EQ(result.answer(1)["value"].dump(), empty);
    EXPECT_EQ(result.answer(2)["value"].dump(), empty);
    EXPECT_EQ(result.answer(3)["value"].dump(), empty);
    // A body that is not JSON gives the client's text alone; no answer at all names the search.
    ASSERT_EQ(result.answer(4)["ok"], false);
    EXPECT_EQ(result.answer(4)["error"].get<std::string>().rfind("error decoding response body", 0), 0u)
        << result.answer_text(4);
    ASSERT_EQ(result.answer(5)["ok"], false);
    EXPECT_EQ(result.answer(5)["error"].get<std::string>().rfind("Modrinth search failed: ", 0), 0u)
        << result.answer_text(5);
    // Something must follow the prefix, so the client's reason for the dropped connection is
    // passed on.
    EXPECT_GT(result.answer(5)["error"].get<std::string>().size(),
              std::string("Modrinth search failed: ").size());
}

}  // namespace
}  // namespace vorn
