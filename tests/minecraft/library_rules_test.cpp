/*
 * Checks rules_allow and maven_artifact against tables of JSON library entries, parsing each row
 * with nlohmann::json and streaming the row's name or text into any failure so the failing case is
 * visible.
 */
#include "minecraft/library_rules.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using nlohmann::json;

// The table shows the verdict: a non-object value, or one without a rules array, is allowed, but
// an empty array allows nothing. Rules are read in order and each one that applies sets the
// verdict, so a later disallow for linux overrides an earlier allow, while a disallow for osx does
// not. An os with no name applies. A feature set to true never applies; false or non-boolean
// features do. A junk or actionless rule ends in refusal.
TEST(RulesAllow, DecidesByTheLastApplyingRule) {
    struct Case {
        const char* name;
        const char* value;
        bool allowed;
    };
    const Case cases[] = {
        {"not an object", R"("text")", true},
        {"no rules", R"({"name":"a"})", true},
        {"rules not an array", R"({"rules":{}})", true},
        {"empty rules", R"({"rules":[]})", false},
        {"allow everywhere", R"({"rules":[{"action":"allow"}]})", true},
        {"allow, then disallow another system",
         R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})", true},
        {"only allows another system", R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", false},
        {"allows this system", R"({"rules":[{"action":"allow","os":{"name":"linux"}}]})", true},
        {"os without name applies", R"({"rules":[{"action":"allow","os":{"arch":"x86"}}]})", true},
        {"disallow this system", R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"linux"}}]})",
         false},
        {"feature true never active", R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}]})", false},
        {"features all false apply", R"({"rules":[{"action":"allow","features":{"a":false,"b":"x"}}]})", true},
        {"rule not an object", R"({"rules":[{"action":"allow"},"junk"]})", false},
        {"missing action", R"({"rules":[{"action":"allow"},{}]})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rules_allow(json::parse(c.value)), c.allowed) << c.name;
}

// The group's dots become slashes and the file is artifact-version[-classifier].ext. An '@' sets
// the extension only inside the fourth part, so "v@zip" stays part of the version; parts past the
// fourth are dropped, and an empty classifier adds no dash. Trailing slashes are cut from a
// library url, and an empty url falls back to the base. Fewer than three parts, or a name that is
// not a string, gives no artifact.
TEST(MavenArtifact, BuildsPathAndAddress) {
    struct Case {
        const char* library;
        const char* path;  // nullptr: no artifact
        const char* url;
    };
    const Case cases[] = {
        {R"({"name":"org.example:lib:1.2"})", "org/example/lib/1.2/lib-1.2.jar",
         "https://maven.test/org/example/lib/1.2/lib-1.2.jar"},
        {R"({"name":"g:a:v:c@zip"})", "g/a/v/a-v-c.zip", "https://maven.test/g/a/v/a-v-c.zip"},
        {R"({"name":"g:a:v:@zip"})", "g/a/v/a-v.zip", "https://maven.test/g/a/v/a-v.zip"},
        {R"({"name":"g:a:v@zip"})", "g/a/v@zip/a-v@zip.jar", "https://maven.test/g/a/v@zip/a-v@zip.jar"},
        {R"({"name":"g:a:v:natives:extra"})", "g/a/v/a-v-natives.jar", "https://maven.test/g/a/v/a-v-natives.jar"},
        {R"({"name":"g:a:v","url":"https://repo.test/m///"})", "g/a/v/a-v.jar", "https://repo.test/m/g/a/v/a-v.jar"},
        {R"({"name":"g:a:v","url":""})", "g/a/v/a-v.jar", "https://maven.test/g/a/v/a-v.jar"},
        {R"({"name":"g:a"})", nullptr, nullptr},
        {R"({"name":5})", nullptr, nullptr},
        {R"({})", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto artifact = maven_artifact(json::parse(c.library), "https://maven.test/");
        if (c.path == nullptr) {
            EXPECT_FALSE(artifact) << c.library;
            continue;
        }
        // ASSERT rather than EXPECT, so a missing artifact stops the loop before it is
        // dereferenced.
        ASSERT_TRUE(artifact) << c.library;
        EXPECT_EQ(artifact->path, c.path) << c.library;
        EXPECT_EQ(artifact->url, c.url) << c.library;
    }
}

}  // namespace
}  // namespace vorn
