#pragma once
// Loopback stand-in for every outside service. Script answers per route, point the client (or the
// VORN_*_URL variables) at url(), then look at what was asked.
//
//   FakeServices fake;
//   fake.on("GET", "/mc/game/version_manifest_v2.json", FakeResponse::json(R"({"versions":[]})"));
//   fake.fail_first("GET", "/file.jar", 2, FakeResponse::text("busy", 503), FakeResponse::text("data"));
//   ... run the code under test against fake.url() ...
//   EXPECT_EQ(fake.count("/file.jar"), 3);
//   EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer t");
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeResponse {
    enum class Drop {
        None,
        BeforeAnswer,  // the connection is closed without any answer
        MidBody        // headers announce the whole body, half of it is sent, then the connection closes
    };

    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    FakeHeaders headers;                 // extra response headers
    std::chrono::milliseconds delay{0};  // wait before answering
    Drop drop = Drop::None;
    // A slow body: sent in pieces of `chunk_size` bytes with `chunk_delay` after each piece.
    std::size_t chunk_size = 0;
    std::chrono::milliseconds chunk_delay{0};
    bool repeat_forever = false;  // `body` repeated without a length until the client goes away
    // Sent with chunked transfer encoding: no Content-Length announced.
    bool without_length = false;

    static FakeResponse json(std::string body, int status = 200);
    static FakeResponse text(std::string body, int status = 200, std::string content_type = "text/plain");
    static FakeResponse bytes(std::string body);  // application/octet-stream
    static FakeResponse redirect(std::string location, int status = 302);
    static FakeResponse dropped();
    static FakeResponse cut_off(std::string body);
    static FakeResponse endless(std::string piece);

    FakeResponse& with_header(std::string name, std::string value);
    FakeResponse& after(std::chrono::milliseconds wait);
    FakeResponse& slowly(std::size_t piece, std::chrono::milliseconds pause);
    FakeResponse& chunked();
};

struct RecordedRequest {
    std::string method;
    std::string target;  // raw request target as sent: path and query, still percent-encoded
    std::string path;    // raw path (target before "?")
    std::string query;   // raw query (after "?"), empty when none
    FakeHeaders headers;
    std::string body;
    int client_port = 0;  // the client's side of the connection: equal ports mean a reused connection

    // First value of a header, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

class FakeServices {
  public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    // Listens on `host` (a loopback address) on a free port at once; stops when destroyed.
    explicit FakeServices(std::string host = "127.0.0.1");
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    int port() const;
    std::string url() const;                         // "http://<host>:<port>"
    std::string url(std::string_view target) const;  // url() + target

    // Routes. `method` is "GET", "POST", "PUT", "DELETE" or "*" (any). A target with "?" matches that exact
    // raw path and query; a target without "?" matches its raw path whatever the query. Exact matches win;
    // registering a route again replaces it. Unrouted requests get 404 with {"error":"no route"}.
    void on(std::string method, std::string target, FakeResponse response);
    // Successive answers to successive requests; the last one repeats.
    void on_sequence(std::string method, std::string target, std::vector<FakeResponse> responses);
    // `failures` answers of `failure`, then `success` from then on.
    void fail_first(std::string method, std::string target, int failures, FakeResponse failure,
                    FakeResponse success);
    // Computed answers (look at the request, count calls, ...). Runs on the server's threads.
    void on_call(std::string method, std::string target, Handler handler);

    // Every request in arrival order, routed or not.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(std::string_view path) const;
    std::size_t count(std::string_view path) const;
    // The most requests being answered at the same time so far.
    int max_in_flight() const;
    void clear_log();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::test
