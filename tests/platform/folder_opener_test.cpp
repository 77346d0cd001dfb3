/*
 * Checks that XdgFolderOpener starts xdg-open through its ProcessStarter, with the folder as a
 * single argv entry, and passes a start error through word for word. RecordingStarter keeps every
 * SpawnOptions it receives. Unless fail_with is set, it starts the true command, so a real child
 * exists without anything being opened.
 */
#include "platform/folder_opener.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

class RecordingStarter final : public ProcessStarter {
public:
    Result<std::unique_ptr<ChildProcess>> start(const SpawnOptions& options) override {
        calls.push_back(options);
        if (!fail_with.empty()) return error(fail_with);
        return inner.start(SpawnOptions{{"true"}, {}, {}, false, false, true});
    }
    std::vector<SpawnOptions> calls;
    std::string fail_with;
    PosixProcessStarter inner;
};

TEST(FolderOpener, RunsXdgOpenWithThePathAsOneArgument) {
    auto starter = std::make_shared<RecordingStarter>();
    XdgFolderOpener opener(starter);
    // The path holds spaces and shell syntax, yet it must stay one argument, so none of it is read
    // as a command.
    ASSERT_TRUE(opener.open_folder("/tmp/My Data; rm -rf ~/Vorn"));
    ASSERT_EQ(starter->calls.size(), 1u);
    EXPECT_EQ(starter->calls[0].argv, (std::vector<std::string>{"xdg-open", "/tmp/My Data; rm -rf ~/Vorn"}));
    EXPECT_FALSE(starter->calls[0].capture_stdout);
}

TEST(FolderOpener, StartFailureIsTheSystemText) {
    auto starter = std::make_shared<RecordingStarter>();
    starter->fail_with = "No such file or directory";
    XdgFolderOpener opener(starter);
    auto opened = opener.open_folder("/tmp");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "No such file or directory");
}

}  // namespace
}  // namespace vorn
