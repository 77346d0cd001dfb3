/*
 * Tests PosixProcessStarter. start takes SpawnOptions (argv, working_dir, env, capture_stdout) and
 * returns a child handle or the system's error text. The handle gives out its stdout descriptor,
 * and wait, try_wait and kill report on the child or end it. find_in_path resolves bare program
 * names only.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_home.h"

namespace vorn {
namespace {

// Reads until end of file or error, then closes fd. End of file comes only once the child has
// closed its stdout.
std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

TEST(Process, PassesArgumentsVerbatimAndCapturesOutput) {
    PosixProcessStarter starter;
    SpawnOptions options;
    // Each argument arrives as it is: no shell splits or expands it.
    options.argv = {"printf", "%s|%s|", "two words", "$HOME;*"};
    options.capture_stdout = true;
    auto child = starter.start(options);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(read_all((*child)->take_stdout()), "two words|$HOME;*|");
    EXPECT_TRUE((*child)->wait().success());
}

TEST(Process, WorkingDirectoryEnvironmentAndExitCode) {
    vorn::testing::TempHome temp;
    PosixProcessStarter starter;
    SpawnOptions options;
    // pwd shows working_dir took effect, echo shows the env entry reached the child, and exit 3
    // gives a nonzero code.
    options.argv = {"sh", "-c", "pwd; echo \"$VORN_PROBE\"; exit 3"};
    options.working_dir = temp.home();
    options.env = {{"VORN_PROBE", "probe value"}};
    options.capture_stdout = true;
    auto child = starter.start(options);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(read_all((*child)->take_stdout()), temp.home().string() + "\nprobe value\n");
    auto status = (*child)->wait();
    EXPECT_EQ(status.code, 3);
    EXPECT_FALSE(status.success());
}

TEST(Process, MissingProgramGivesTheSystemText) {
    PosixProcessStarter starter;
    SpawnOptions options;
    options.argv = {"vorn-no-such-program-here"};
    auto child = starter.start(options);
    ASSERT_FALSE(child);
    // The error is the bare system text, without the program name.
    EXPECT_EQ(child.error(), "No such file or directory");
}

TEST(Process, OurDescriptorsDoNotLeakIntoTheChild) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Deliberately without close-on-exec, and at numbers the child would not open itself.
    int leaky[2] = {::dup2(pipe_fds[0], 100), ::dup2(pipe_fds[1], 101)};
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    PosixProcessStarter starter;
    SpawnOptions options;
    // On Linux, /proc/self/fd lists the descriptors open in the process that reads it.
    options.argv = {"sh", "-c", "ls /proc/self/fd"};
    options.capture_stdout = true;
    auto child = starter.start(options);
    ASSERT_TRUE(child) << child.error();
    std::string fds = read_all((*child)->take_stdout());
    (*child)->wait();
    ::close(leaky[0]);
    ::close(leaky[1]);
    // 0, 1, 2 and the descriptor ls opens for the listing; never our pipe's.
    EXPECT_EQ(fds.find("100\n"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("101\n"), std::string::npos) << fds;
}

TEST(Process, KillEndsAndReapsTheChild) {
    PosixProcessStarter starter;
    SpawnOptions options;
    options.argv = {"sleep", "30"};
    auto child = starter.start(options);
    ASSERT_TRUE(child) << child.error();
    // An empty result means the child is still running.
    EXPECT_FALSE((*child)->try_wait().has_value());
    ASSERT_TRUE((*child)->kill());
    auto status = (*child)->try_wait();
    ASSERT_TRUE(status.has_value());
    // The status records the ending signal, SIGKILL, rather than an exit code.
    EXPECT_EQ(status->signal, SIGKILL);
    EXPECT_TRUE((*child)->kill());  // already ended: no error
    // Reaped: no zombie is left under that pid.
    EXPECT_NE(::kill((*child)->pid(), 0), 0);
}

TEST(Process, FindInPath) {
    EXPECT_TRUE(find_in_path("sh").has_value());
    EXPECT_FALSE(find_in_path("vorn-no-such-program-here").has_value());
    EXPECT_FALSE(find_in_path("/bin/sh").has_value());  // only bare names are looked up
}

}  // namespace
}  // namespace vorn
