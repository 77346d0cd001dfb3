/*
 * Tests that random_uuid_source yields distinct version-4 UUIDs whose hex and hyphenated forms
 * agree. It also tests that the id helpers cut fixed-length pieces from the hyphenated text of
 * whatever UuidSource they are given.
 */
#include "platform/uuid_source.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "model/ids.h"
#include "support/fake_platform.h"

namespace vorn {
namespace {

TEST(RandomUuidSource, MakesDistinctVersion4Uuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const Uuid id = random_uuid_source().next();
        const std::string text = id.hyphenated();
        // The third group must start with 4 and the fourth with 8, 9, a or b.
        EXPECT_TRUE(std::regex_match(
            text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << text;
        EXPECT_EQ(id.hex(), std::regex_replace(text, std::regex("-"), ""));
        seen.insert(text);
    }
    // All 200 texts are distinct.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Ids, AreCutFromTheUuidText) {
    Uuid fixed;
    // Byte i is 0x10 × i + i, so byte 3 is 0x33, and the bytes run 00, 11, … ff.
    for (std::size_t i = 0; i < 16; ++i) fixed.bytes[i] = static_cast<std::uint8_t>(0x10 * (i % 16) + i);
    struct Fixed final : UuidSource {
        Uuid id;
        Uuid next() override { return id; }
    } source;
    source.id = fixed;
    const std::string hex = fixed.hex();  // "00112233445566778899aabbccddeeff"
    ASSERT_EQ(hex, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(fixed.hyphenated(), "00112233-4455-6677-8899-aabbccddeeff");
    // The instance id keeps the first hyphenated group plus one character after the hyphen. The
    // account and flow ids instead count characters of the plain hex.
    EXPECT_EQ(new_instance_id(source), "inst-00112233-4");
    EXPECT_EQ(new_server_id(source), "srv-00112233");
    EXPECT_EQ(new_offline_account_id(source), "offline-00112233");
    EXPECT_EQ(new_ms_account_id(source), "ms-0011223344");
    EXPECT_EQ(new_login_flow_id(source), "0011223344");
    EXPECT_EQ(new_import_job_id(source), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(Ids, RandomIdsHaveTheirShape) {
    EXPECT_TRUE(std::regex_match(new_instance_id(random_uuid_source()), std::regex("inst-[0-9a-f]{8}-[0-9a-f]")));
    EXPECT_TRUE(std::regex_match(new_import_job_id(random_uuid_source()), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    testing::CountingUuidSource counting;
    // A counting source makes the import job id predictable, and it is the whole hyphenated UUID.
    EXPECT_EQ(new_import_job_id(counting), "00000000-0000-4000-8000-000000000001");
}

}  // namespace
}  // namespace vorn
