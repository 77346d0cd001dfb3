#include "visuals/visuals_mod.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(JarForMcVersion, PicksTheArchiveOfTheGameLine) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"1.21.11", "VornVisuals-1.21.11.jar"},
        {" 1.21.11\t", "VornVisuals-1.21.11.jar"},
        {"26.1", "VornVisuals-26.x.jar"},
        {"26", "VornVisuals-26.x.jar"},
        {"+30.0.1", "VornVisuals-26.x.jar"},
        {"4294967295.1", "VornVisuals-26.x.jar"},
        {"4294967296.1", std::nullopt},
        {"25.9", std::nullopt},
        {"1.21.10", std::nullopt},
        {"1.21.11-pre1", std::nullopt},
        {"26a.1", std::nullopt},
        {"++26", std::nullopt},
        {"-26", std::nullopt},
        {"", std::nullopt},
        {"24w14a", std::nullopt},
    };
    for (const auto& [version, jar] : cases) EXPECT_EQ(jar_for_mc_version(version), jar) << version;
}

}  // namespace
}  // namespace vorn
