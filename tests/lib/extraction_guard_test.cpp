// The one limit on what an extraction writes: a ceiling, a ratio above a floor, and undoing what was made.
#include "lib/extraction_guard.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Pieces pass through admit in order. written() must equal the sum of admitted pieces, so the
// refused last piece adds nothing.
TEST(ExtractionGuard, CeilingAndRatioCountWhatIsWritten) {
    struct Case {
        const char* name;
        ExtractionLimits limits;
        std::uint64_t archive;
        std::vector<std::uint64_t> pieces;  // all admitted but the last, when `refusal` is set
        std::string refusal;
    };
    // At the ratio: a 102400-byte archive may unpack to exactly 50 × 102400 bytes, and one byte
    // more is refused. The ratio applies only past the floor, so 2 MiB at a 2 MiB floor passes. An
    // archive of size 0 is refused once the 1 MiB floor is passed, at 1 MiB + 1. A ratio of 0
    // turns the check off, letting 512 MiB through. In the huge-piece case, 1 plus 2^64 − 1 is
    // refused even though it would wrap to 0.
    const std::vector<Case> cases = {
        {"up to the ceiling", {10 * kMiB, 0, 0}, 1, {4 * kMiB, 6 * kMiB}, ""},
        {"past the ceiling", {10 * kMiB, 0, 0}, 1, {4 * kMiB, 6 * kMiB, 1}, "Archive refused: it unpacks to more than 10 MB"},
        {"a huge piece never wraps", {10 * kMiB, 0, 0}, 1, {1, ~std::uint64_t{0}}, "Archive refused: it unpacks to more than 10 MB"},
        {"any ratio below the floor", {kMiB * 1024, 2 * kMiB, 50}, 1, {2 * kMiB}, ""},
        {"at the ratio", {kMiB * 1024, kMiB, 50}, 100 * 1024, {50 * 100 * 1024}, ""},
        {"past the ratio", {kMiB * 1024, kMiB, 50}, 100 * 1024, {50 * 100 * 1024, 1},
         "Archive refused: it unpacks to more than 50 times its size"},
        {"an empty archive file", {kMiB * 1024, kMiB, 50}, 0, {kMiB, 1}, "Archive refused: it unpacks to more than 50 times its size"},
        {"no ratio check", {kMiB * 1024, kMiB, 0}, 1, {512 * kMiB}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh guard per case, so totals never carry over between cases.
        ExtractionGuard guard(c.limits, c.archive);
        std::uint64_t admitted = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            auto status = guard.admit(c.pieces[i]);
            bool last = i + 1 == c.pieces.size();
            // Only the last piece may be refused, and only when the case names a refusal; every
            // other piece must be admitted.
            if (last && !c.refusal.empty()) {
                ASSERT_FALSE(status);
                EXPECT_EQ(status.error(), c.refusal);
                EXPECT_TRUE(guard.refused());
            } else {
                ASSERT_TRUE(status) << status.error();
                admitted += c.pieces[i];
            }
        }
        EXPECT_EQ(guard.written(), admitted);
    }
}

TEST(ExtractionGuard, EntriesCountAgainstTheirOwnCeiling) {
    // The fourth limit is an entry ceiling of 3: 2 entries and then 1 reach it exactly, and one
    // more goes over and marks the guard refused.
    ExtractionGuard guard({kMiB, 0, 0, 3}, 1);
    ASSERT_TRUE(guard.admit_entries(2));
    ASSERT_TRUE(guard.admit_entries());
    auto refused = guard.admit_entries();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Archive refused: it holds more than 3 entries");
    EXPECT_TRUE(guard.refused());

    ExtractionGuard huge({kMiB, 0, 0, 3}, 1);
    ASSERT_TRUE(huge.admit_entries(1));
    // 1 plus 2^64 − 1 would wrap to 0 in unsigned arithmetic, yet the call is still refused.
    EXPECT_FALSE(huge.admit_entries(~std::uint64_t{0}));  // never wraps
    // An entry ceiling of 0 means no limit.
    ExtractionGuard unlimited({kMiB, 0, 0, 0}, 1);
    EXPECT_TRUE(unlimited.admit_entries(1'000'000));
}

TEST(ExtractionGuard, DiscardRemovesOnlyWhatTheExtractionMade) {
    testing::TempHome home;
    fs::path base = home.path() / "instance";
    testing::write_file(base / "config" / "theirs.txt", "keep");
    ExtractionGuard guard(kModpackExtraction, 1);
    // config already holds a file the extraction did not make, so discard may remove a and b
    // beneath it but must leave config.
    ASSERT_TRUE(guard.make_folders(base, base / "config" / "a" / "b"));
    ASSERT_TRUE(guard.make_folders(base, base / "new"));
    for (const fs::path& file : {base / "config" / "a" / "b" / "x", base / "new" / "y"}) {
        // Each file is recorded with made before it is written.
        guard.made(file);
        testing::write_file(file, "ours");
    }
    // Placed in a recorded folder without being recorded, so discard keeps it, and keeps its
    // folder because it is not empty.
    testing::write_file(base / "new" / "not-recorded", "someone else's");
    guard.discard();

    EXPECT_EQ(testing::read_file(base / "config" / "theirs.txt"), "keep");
    EXPECT_FALSE(fs::exists(base / "config" / "a"));
    EXPECT_FALSE(fs::exists(base / "new" / "y"));
    EXPECT_TRUE(fs::exists(base / "new" / "not-recorded"));  // its folder is not empty, so it stays
}

}  // namespace
}  // namespace vorn
