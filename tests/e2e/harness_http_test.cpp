// The harness's loopback HTTP mode, as the browser tests drive it: the real binary, its own HOME.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/eventually.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn {
namespace {

using testing::TempHome;
using testing::write_file;

// The harness in HTTP mode with a pipe on its standard input; closing it ends the harness.
class HttpHarness {
public:
    // Spawns the harness in HTTP mode with its stdin and stdout on pipes. If a pipe cannot be
    // made, port stays 0 and the test's first assertion fails.
    HttpHarness(const TempHome& home, const std::filesystem::path& static_dir) {
        int in[2], out[2];
        // O_CLOEXEC keeps the pipe ends out of the child except for the two descriptors that dup2
        // places at 0 and 1.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        pid_ = test::spawn_child({VORN_BUILD_DIR "/vorn-harness", "--http", "--static", static_dir.string()},
                                 home.env(), actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent has closed the child's ends. Closing stdin_ later therefore gives the harness
        // end-of-file, and reading out[0] stops if the child exits.
        stdin_ = in[1];
        // The first line names the address and the token.
        std::string line;
        // The first stdout line is read byte by byte up to the newline, and then the rest of
        // stdout is closed.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        std::smatch m;
        // port and token are taken only when the line has exactly this form; otherwise they stay 0
        // and empty.
        if (std::regex_search(line, m, std::regex(R"(VORN_HARNESS_URL http://127\.0\.0\.1:(\d+)/#token=([A-Za-z0-9_-]+))"))) {
            port = std::stoi(m[1]);
            token = m[2];
        }
    }

    // Closing stdin asks the harness to end. If it has not exited by the end of the wait, it is
    // killed.
    ~HttpHarness() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0 && exit_code() < 0) ::kill(pid_, SIGKILL);
    }

    // Closes standard input and waits (at most 10 s) for the exit code.
    int exit_code() {
        // Once the child is reaped, pid_ becomes -1 and later calls return the cached code. A
        // harness ended by a signal, or one still running after 10 s, gives -1.
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
        int status = 0;
        if (pid_ > 0 && testing::eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                            std::chrono::seconds(10))) {
            pid_ = -1;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return code_;
    }

    int port = 0;
    std::string token;

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int code_ = -1;
};

// Posts one command to /api/invoke. status is 0 when no response comes, and a body that is not
// JSON parses to a discarded value instead of throwing.
nlohmann::json invoke(httplib::Client& client, const httplib::Headers& headers, const std::string& body, int& status) {
    auto res = client.Post("/api/invoke", headers, body, "application/json");
    status = res ? res->status : 0;
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

TEST(HarnessHttp, ServesThePageAndAnswersOnlyWithTheToken) {
    TempHome home;
    const auto site = home.path() / "site";
    write_file(site / "index.html", "<div id=\"root\"></div>");
    write_file(site / "assets" / "index-abc.js", "console.log(1)");
    write_file(home.path() / "secret.txt", "not for the page");

    HttpHarness harness(home, site);
    ASSERT_GT(harness.port, 0);
    ASSERT_GE(harness.token.size(), 32u);
    httplib::Client client("127.0.0.1", harness.port);

    // The page for "/", unknown paths and any escape from the folder; assets by their names.
    for (const char* path : {"/", "/home/deep/path", "/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->body, "<div id=\"root\"></div>") << path;
    }
    auto script = client.Get("/assets/index-abc.js");
    ASSERT_TRUE(script);
    // Assets are served by name with a JavaScript content type.
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

    const std::string bootstrap = R"({"cmd":"get_bootstrap","args":{}})";
    const std::string self = "127.0.0.1:" + std::to_string(harness.port);
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // The token must match, and the Host must be the harness's own address. An Origin, when sent,
    // must be that same address. The wrong token has the right length, so only its content
    // differs.
    const std::vector<Case> cases = {
        {"no token", {}, 403},
        {"wrong token", {{"X-Vorn-Token", std::string(harness.token.size(), 'A')}}, 403},
        {"foreign host", {{"X-Vorn-Token", harness.token}, {"Host", "vorn.example:" + std::to_string(harness.port)}}, 403},
        {"foreign origin", {{"X-Vorn-Token", harness.token}, {"Origin", "http://vorn.example"}}, 403},
        {"own origin", {{"X-Vorn-Token", harness.token}, {"Origin", "http://" + self}}, 200},
    };
    for (const auto& c : cases) {
        int status = 0;
        auto answer = invoke(client, c.headers, bootstrap, status);
        EXPECT_EQ(status, c.status) << c.what;
        if (c.status == 200) {
            ASSERT_EQ(answer["ok"], true) << answer;
            // The bootstrap of a fresh home lists an account named Player first.
            EXPECT_EQ(answer["value"]["accounts"][0]["username"], "Player");
        } else {
            EXPECT_EQ(answer["ok"], false) << c.what;
        }
    }

    int status = 0;
    // An unknown command still gets a JSON answer with ok false and an error text, while a body
    // that is not JSON gets status 400.
    auto unknown = invoke(client, {{"X-Vorn-Token", harness.token}}, R"({"cmd":"no_such_command"})", status);
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_TRUE(unknown["error"].is_string());
    auto malformed = invoke(client, {{"X-Vorn-Token", harness.token}}, "not json", status);
    EXPECT_EQ(status, 400);

    // The event stream needs the token too; with it, it opens as server-sent events.
    auto refused = client.Get("/api/events");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    std::string content_type;
    // Returning false from the response handler stops the client after the headers, so the
    // stream's content type is read without waiting for events.
    client.Get(
        ("/api/events?token=" + harness.token).c_str(),
        [&](const httplib::Response& res) {
            content_type = res.get_header_value("Content-Type");
            return false;
        },
        [](const char*, size_t) { return true; });
    EXPECT_EQ(content_type, "text/event-stream");

    // Closing stdin ends the harness with exit code 0.
    EXPECT_EQ(harness.exit_code(), 0);
}

// A loopback connection that sends `text` and then keeps quiet.
int open_quiet_connection(int port, const std::string& text) {
    // Returns the connected socket, or -1 when the connection fails. The socket is left open after
    // the write, so the server keeps waiting for more.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    (void)::write(fd, text.data(), text.size());
    return fd;
}

TEST(HarnessHttp, SlowClientsAndOpenStreamsLeaveCallsAnswered) {
    TempHome home;
    const auto site = home.path() / "site";
    write_file(site / "index.html", "<div id=\"root\"></div>");
    HttpHarness harness(home, site);
    ASSERT_GT(harness.port, 0);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(harness.port) + "\r\n";
    std::vector<int> quiet;
    // 40 event streams stay open, and 20 POSTs stop after their request line and Host header
    // without ever finishing their headers.
    for (int i = 0; i < 40; ++i) {
        quiet.push_back(open_quiet_connection(
            harness.port, "GET /api/events?token=" + harness.token + " HTTP/1.1\r\n" + host + "\r\n"));
    }
    for (int i = 0; i < 20; ++i) {
        quiet.push_back(open_quiet_connection(harness.port, "POST /api/invoke HTTP/1.1\r\n" + host));
    }
    httplib::Client client("127.0.0.1", harness.port);
    // The 30-second read timeout gives the server time to answer while those connections hang.
    client.set_read_timeout(30, 0);
    int status = 0;
    auto answer = invoke(client, {{"X-Vorn-Token", harness.token}}, R"({"cmd":"get_bootstrap","args":{}})", status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer["ok"], true) << answer;
    // The quiet sockets are closed only after the answer arrives, skipping any that failed to
    // connect.
    for (int fd : quiet) {
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(harness.exit_code(), 0);
}

}  // namespace
}  // namespace vorn
