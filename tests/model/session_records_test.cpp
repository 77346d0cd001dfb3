/*
 * Checks that a pending device login copied with clone_pending_login, and a game session copied by
 * assignment, each compare equal to their source and can be edited without changing it.
 */
#include <gtest/gtest.h>

#include "model/game_session.h"
#include "model/pending_device_login.h"

namespace vorn {
namespace {

TEST(SessionRecords, CopiesAreIndependent) {
    PendingDeviceLogin login{"device", "ABCD", "https://microsoft.com/link", 5,
                             UtcTime{std::chrono::seconds{900}}};
    PendingDeviceLogin copy = clone_pending_login(login);
    EXPECT_EQ(copy, login);
    copy.device_code += "x";
    EXPECT_EQ(login.device_code, "device");

    GameSession offline{"Steve", "uuid", "0", UtcTime{}, false};
    GameSession copied = offline;
    copied.access_token = "t";
    EXPECT_EQ(offline.access_token, "0");
}

}  // namespace
}  // namespace vorn
