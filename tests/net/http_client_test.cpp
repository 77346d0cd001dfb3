/*
 * Tests the HTTP client end to end against in-process fake servers that record each request they
 * receive and can answer slowly, cut off, redirect, or never end. Each test registers routes on a
 * FakeServices instance, sends requests through a client made by make_client, and then checks both
 * the returned result and the request log the fake kept. The tests cover request encoding, status
 * handling, how failures are split between sending and body reading, caps on answers read into
 * memory, redirect rules and credential stripping, timeouts, connection reuse across threads, and
 * proxy selection from environment variables. The last two tests check the URL helpers directly.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "net/http_status.h"
#include "net/url.h"
#include "base/version.h"
#include "support/fake_services.h"

namespace vorn {
namespace {

using test::FakeResponse;
using test::FakeServices;
using namespace std::chrono_literals;

// The defaults are the shared profile and no proxy. Every test that does not look at profiles or
// proxies goes through this helper.
HttpClientPtr make_client(HttpProfile profile = HttpProfile::shared(), ProxySettings proxy = {}) {
    auto client = HttpClient::create(std::move(profile), std::move(proxy));
    EXPECT_TRUE(client.ok());
    return *client;
}

// Pins each profile's user agent and limits. In each profile, one of the two timeouts is asserted
// to be zero.
TEST(HttpClient, ProfilesCarryTheirUserAgentsAndLimits) {
    EXPECT_EQ(HttpProfile::shared().user_agent, "VornLauncher/1.0.0 (support@vornlauncher.net)");
    EXPECT_EQ(HttpProfile::shared().total_timeout, 60s);
    EXPECT_EQ(HttpProfile::shared().connect_timeout, 0ms);
    EXPECT_EQ(HttpProfile::update().user_agent, std::string("VornLauncher/") + kLauncherVersion);
    EXPECT_EQ(HttpProfile::update().connect_timeout, 12s);
    EXPECT_EQ(HttpProfile::update().total_timeout, 0ms);
    EXPECT_EQ(HttpProfile::java_download().user_agent, "VornLauncher/1.0");
    EXPECT_EQ(HttpProfile::java_download().total_timeout, 0ms);
}

// Each case pairs a built request with the method, target, body and Content-Type the fake must
// see. Spaces go out as %20 rather than '+', '+' and '&' are escaped so they cannot act as
// separators, and ü is sent as its two UTF-8 bytes, %C3%BC.
TEST(HttpClient, SendsMethodsQueryHeadersAndBodies) {
    FakeServices fake;
    fake.on("*", "/api", FakeResponse::json(R"({"ok":true})"));
    auto client = make_client();

    struct Case {
        HttpRequest request;
        std::string method, target, body, content_type;
    };
    std::vector<Case> cases = {
        {HttpRequest::get(fake.url("/api")).with_query("q", "a b+c").with_query("n", "ü"), "GET",
         "/api?q=a%20b%2Bc&n=%C3%BC", "", ""},
        {HttpRequest::post(fake.url("/api")).with_form({{"client_id", "x y"}, {"scope", "a&b"}}), "POST",
         "/api", "client_id=x%20y&scope=a%26b", "application/x-www-form-urlencoded"},
        {HttpRequest::put(fake.url("/api")).with_json({{"capeId", "c1"}}), "PUT", "/api",
         R"({"capeId":"c1"})", "application/json"},
        {HttpRequest::del(fake.url("/api")), "DELETE", "/api", "", ""},
    };
    for (auto& c : cases) {
        // Authentication and an extra header are added to every case. The log is cleared first, so
        // requests().at(0) is always this case's request.
        c.request.with_bearer("token-1").with_header("x-xbl-contract-version", "2");
        fake.clear_log();
        auto response = client->send(c.request);
        ASSERT_TRUE(response.ok()) << response.error();
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, R"({"ok":true})");
        EXPECT_EQ((*response->json())["ok"], true);
        auto seen = fake.requests().at(0);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, c.target);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.header("Content-Type"), c.content_type);
        EXPECT_EQ(seen.header("Authorization"), "Bearer token-1");
        EXPECT_EQ(seen.header("x-xbl-contract-version"), "2");
        // The profile's user agent is added even though no case sets one.
        EXPECT_EQ(seen.header("User-Agent"), "VornLauncher/1.0.0 (support@vornlauncher.net)");
    }
}

// A 404 still gives an ok() result, because the transport worked. success() is the check on the
// status itself.
TEST(HttpClient, AnswersAnyStatusAndStreamsWithTheAnnouncedLength) {
    FakeServices fake;
    fake.on("GET", "/missing", FakeResponse::json(R"({"error":"nope"})", 404));
    std::string big(300000, 'x');
    fake.on("GET", "/big", FakeResponse::bytes(big).slowly(65536, 1ms));
    auto client = make_client();

    auto missing = client->send(HttpRequest::get(fake.url("/missing")));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(missing->success());
    EXPECT_EQ(status_text(missing->status), "404 Not Found");

    std::optional<std::uint64_t> announced;
    std::string received;
    int pieces = 0;
    // Both callbacks return true so reading goes on. The body is sent slowly in pieces, so more
    // than one chunk must arrive, and their concatenation must equal the 300000 bytes that
    // Content-Length announced.
    auto outcome = client->stream(
        HttpRequest::get(fake.url("/big")),
        [&](const HttpResponseHead& head) {
            announced = head.content_length;
            return true;
        },
        [&](std::string_view chunk) {
            received += chunk;
            ++pieces;
            return true;
        });
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(announced, big.size());
    EXPECT_EQ(received, big);
    EXPECT_GT(pieces, 1);
}

// A code with no known phrase, such as 599, gets a placeholder text rather than an empty string.
TEST(HttpClient, ReasonPhrases) {
    const std::map<int, std::string> cases = {{200, "200 OK"},
                                              {203, "203 Non-Authoritative Information"},
                                              {404, "404 Not Found"},
                                              {425, "425 Too Early"},
                                              {429, "429 Too Many Requests"},
                                              {503, "503 Service Unavailable"},
                                              {599, "599 <unknown status code>"}};
    for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

// A failure before any response head counts as Send. A failure after the head counts as Body, and
// the head is kept in the outcome, which is why cut reports status 200.
TEST(HttpClient, TellsSendFailuresFromBodyFailures) {
    FakeServices fake;
    fake.on("GET", "/dropped", FakeResponse::dropped());
    fake.on("GET", "/cut", FakeResponse::cut_off(std::string(10000, 'z')));
    fake.on("GET", "/html", FakeResponse::text("<html>hi</html>", 500, "text/html"));
    auto client = make_client();
    auto run = [&](const std::string& url) {
        return client->stream(HttpRequest::get(url), nullptr, nullptr);
    };

    EXPECT_EQ(run(fake.url("/dropped")).failure, HttpOutcome::Failure::Send);
    auto cut = run(fake.url("/cut"));
    EXPECT_EQ(cut.failure, HttpOutcome::Failure::Body);
    ASSERT_TRUE(cut.head.has_value());
    EXPECT_EQ(cut.head->status, 200);

    // A port nobody listens on.
    int closed_port;
    {
        // The fake is destroyed at the end of this block, so its port is left with no listener.
        // Connecting to it must fail as Send with a message.
        FakeServices gone;
        closed_port = gone.port();
    }
    auto refused = run("http://127.0.0.1:" + std::to_string(closed_port) + "/");
    EXPECT_EQ(refused.failure, HttpOutcome::Failure::Send);
    EXPECT_FALSE(refused.error.empty());

    // The HTML answer itself arrives fine; only json() fails, and it does so with a fixed message.
    auto html = client->send(HttpRequest::get(fake.url("/html")));
    ASSERT_TRUE(html.ok());
    auto decoded = html->json();
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), "error decoding response body");  // no parser detail, no quote of the page
}

// File addresses in service metadata can hold raw spaces and non-ASCII letters; they go out encoded.
TEST(HttpClient, AnswersReadIntoMemoryAreCapped) {
    // Three routes test the edges of the cap: /endless never finishes, /announced is one byte over
    // 2 MiB, and /fits is exactly 2 MiB. Together they show the limit is inclusive and that it
    // holds with or without a known length.
    FakeServices fake;
    fake.on("GET", "/endless", FakeResponse::endless(std::string(64 * 1024, 'x')));
    fake.on("GET", "/announced", FakeResponse::bytes(std::string(2 * 1024 * 1024 + 1, 'y')));
    fake.on("GET", "/fits", FakeResponse::bytes(std::string(2 * 1024 * 1024, 'z')));
    auto client = make_client();
    const std::string cap_error = "error reading response body: the answer is larger than 2 MiB";
    auto get = [&](const char* path, std::size_t cap) {
        auto request = HttpRequest::get(fake.url(path));
        request.max_body = cap;
        return client->send(request);
    };
    for (const char* path : {"/endless", "/announced"}) {
        // 2u << 20 is 2097152 bytes, which is 2 MiB. That is the per-request max_body this test
        // sets.
        auto answer = get(path, 2u << 20);
        ASSERT_FALSE(answer.ok()) << path;
        EXPECT_EQ(answer.error(), cap_error) << path;
    }
    auto fits = get("/fits", 2u << 20);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->body.size(), 2u << 20);
    // The default cap holds for every answer read whole.
    auto endless = client->send(HttpRequest::get(fake.url("/endless")));
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error(), "error reading response body: the answer is larger than 32 MiB");
}

// The client's own cap holds on every road that keeps an answer in memory, announced or not; a stream
// into a file has none.
TEST(HttpClient, TheClientsCapHoldsOnEveryRoadIntoMemory) {
    FakeServices fake;
    // Each body is 100 << 10 = 102400 bytes, well over the 65536-byte cap set on the profile. The
    // two routes send it with Content-Length and chunked, so both the announced and unannounced
    // paths are tested.
    const std::size_t size = 100 << 10;
    fake.on("GET", "/announced", FakeResponse::bytes(std::string(size, 'a')));
    fake.on("GET", "/chunked", FakeResponse::bytes(std::string(size, 'c')).chunked());
    HttpProfile profile = HttpProfile::shared();
    profile.max_answer_bytes = 64 << 10;
    auto client = make_client(profile);
    const std::string cap_error = "error reading response body: the answer is larger than 64 KiB";
    for (const char* path : {"/announced", "/chunked"}) {
        auto request = HttpRequest::get(fake.url(path));
        auto sent = client->send(request);
        ASSERT_FALSE(sent.ok()) << path;
        EXPECT_EQ(sent.error(), cap_error) << path;

        // fetch still reports the head's status of 200, but it leaves the body empty rather than
        // returning a partial body.
        auto fetched = client->fetch(request);
        EXPECT_EQ(fetched.outcome.failure, HttpOutcome::Failure::Body) << path;
        EXPECT_TRUE(fetched.outcome.over_cap) << path;
        EXPECT_EQ(fetched.outcome.error, cap_error) << path;
        EXPECT_EQ(fetched.response.status, 200) << path;
        EXPECT_TRUE(fetched.response.body.empty()) << path;

        std::size_t seen = 0;
        auto count = [&](std::string_view chunk) {
            seen += chunk.size();
            return true;
        };
        // The capped flag makes stream apply the same limit. The callback may see some bytes, but
        // never more than the cap.
        HttpRequest capped = request;
        capped.capped = true;
        auto held = client->stream(capped, nullptr, count);
        EXPECT_EQ(held.error, cap_error) << path;
        EXPECT_LE(seen, profile.max_answer_bytes) << path;

        seen = 0;
        // Without the flag, a stream has no cap, so all 102400 bytes reach the callback.
        auto to_file = client->stream(request, nullptr, count);
        EXPECT_TRUE(to_file.ok()) << path << ": " << to_file.error;
        EXPECT_EQ(seen, size) << path;
    }
}

// The redirect's Location mixes a raw space with an already escaped é. The route only matches if
// the space gets encoded and the existing escape is left alone.
TEST(HttpClient, AddressesWithSpacesAreSentEncoded) {
    FakeServices fake;
    fake.on("GET", "/files/Some%20Mod%20%C3%A9.jar", FakeResponse::bytes("jar"));
    fake.on("GET", "/moved", FakeResponse::redirect("/files/Some Mod %C3%A9.jar"));
    auto client = make_client();
    auto redirected = client->send(HttpRequest::get(fake.url("/moved")));
    ASSERT_TRUE(redirected.ok()) << redirected.error();
    EXPECT_EQ(redirected->body, "jar");
    fake.clear_log();
    // A raw é and raw spaces in the path, plus a query value with a space, must all reach the
    // server percent-encoded.
    auto response = client->send(HttpRequest::get(fake.url("/files/Some Mod é.jar")).with_query("v", "1 2"));
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->body, "jar");
    EXPECT_EQ(fake.requests().at(0).target, "/files/Some%20Mod%20%C3%A9.jar?v=1%202");
}

// Other schemes, and a string that is not a URL, all fail before any head exists, so they count as
// Send.
TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
    auto client = make_client();
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "not a url"}) {
        auto outcome = client->stream(HttpRequest::get(url), nullptr, nullptr);
        EXPECT_EQ(outcome.failure, HttpOutcome::Failure::Send) << url;
    }
}

// redirect_refusal returns a reason when the hop is refused and nothing when it is allowed. Going
// from https to http is refused unless the target is a loopback address. A host that merely starts
// with "localhost" does not count as loopback. Non-HTTP schemes are always refused.
TEST(HttpClient, RedirectRules) {
    struct Case {
        std::string from, to;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://a.example/x", "https://b.example/y", true},
        {"http://a.example/x", "https://a.example/y", true},
        {"https://a.example/x", "http://a.example/y", false},
        {"https://a.example/x", "http://127.0.0.1:8080/y", true},
        {"https://a.example/x", "http://localhost/y", true},
        {"https://a.example/x", "http://[::1]:9/y", true},
        {"https://a.example/x", "http://localhost.evil.example/y", false},
        {"http://a.example/x", "ftp://a.example/y", false},
        {"https://a.example/x", "file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!redirect_refusal(c.from, c.to).has_value(), c.allowed) << c.from << " -> " << c.to;
}

TEST(HttpClient, FollowsRedirectsWithoutLeakingCredentials) {
    FakeServices first, other;
    other.on("*", "/landing", FakeResponse::json("{}"));
    first.on("*", "/landing", FakeResponse::json("{}"));
    // The fake servers listen on different ports, so /away crosses origins while /same and
    // /see-other stay on the same one.
    first.on("*", "/same", FakeResponse::redirect("/landing", 307));
    first.on("*", "/away", FakeResponse::redirect(other.url("/landing"), 302));
    first.on("*", "/see-other", FakeResponse::redirect("/landing", 303));
    first.on("*", "/ftp", FakeResponse::redirect("ftp://127.0.0.1/file"));
    // /loop points at itself, so the client keeps following it until its redirect limit stops it.
    first.on("*", "/loop", FakeResponse::redirect("/loop"));
    auto client = make_client();
    auto with_secrets = [](HttpRequest r) {
        return r.with_bearer("secret")
            .with_header("x-api-key", "key")
            .with_header("Accept", "application/json");
    };

    // Same origin: everything is kept, the method and body too (307).
    auto same = client->send(with_secrets(HttpRequest::post(first.url("/same")).with_json({{"a", 1}})));
    ASSERT_TRUE(same.ok()) << same.error();
    auto landed = first.requests_to("/landing").at(0);
    EXPECT_EQ(landed.method, "POST");
    EXPECT_EQ(landed.body, R"({"a":1})");
    EXPECT_EQ(landed.header("Authorization"), "Bearer secret");
    EXPECT_EQ(landed.header("x-api-key"), "key");
    // The response reports the final URL after the redirect, not the one first requested.
    EXPECT_EQ(same->url, first.url("/landing"));

    // Another origin (another port): credentials stay behind, other headers go along.
    auto away = client->send(with_secrets(HttpRequest::get(first.url("/away"))));
    ASSERT_TRUE(away.ok()) << away.error();
    auto arrived = other.requests_to("/landing").at(0);
    EXPECT_FALSE(arrived.has_header("Authorization"));
    EXPECT_FALSE(arrived.has_header("x-api-key"));
    EXPECT_EQ(arrived.header("Accept"), "application/json");

    // 303 turns a POST into a GET without body.
    first.clear_log();
    ASSERT_TRUE(client->send(HttpRequest::post(first.url("/see-other")).with_json({{"a", 1}})).ok());
    landed = first.requests_to("/landing").at(0);
    EXPECT_EQ(landed.method, "GET");
    EXPECT_EQ(landed.body, "");

    EXPECT_FALSE(client->send(HttpRequest::get(first.url("/ftp"))).ok());
    auto loop = client->send(HttpRequest::get(first.url("/loop")));
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error(), "too many redirects");
}

TEST(HttpClient, TotalTimeOutAndStallTimeOut) {
    FakeServices fake;
    // The answer comes 3 s late, well past the 300 ms total timeout. No head arrives in time, so
    // the failure counts as Send.
    fake.on("GET", "/slow-answer", FakeResponse::json("{}").after(3s));
    auto stalling = FakeResponse::bytes(std::string(4000, 's')).slowly(1000, 2500ms);
    fake.on("GET", "/stall", stalling);
    auto client = make_client();

    auto request = HttpRequest::get(fake.url("/slow-answer"));
    request.timeout = 300ms;
    auto timed_out = client->stream(request, nullptr, nullptr);
    EXPECT_EQ(timed_out.failure, HttpOutcome::Failure::Send);

    auto stall = HttpRequest::get(fake.url("/stall"));
    // The total timeout is zero and the stall timeout is 1 s. The head arrives before the body
    // pauses, so the stall is reported as a Body failure.
    stall.timeout = 0ms;
    stall.stall_timeout = 1s;
    auto stalled = client->stream(stall, nullptr, nullptr);
    EXPECT_EQ(stalled.failure, HttpOutcome::Failure::Body) << stalled.error;
}

TEST(HttpClient, ReusesConnectionsAndServesThreadsAtOnce) {
    FakeServices fake;
    fake.on("GET", "/a", FakeResponse::json("{}"));
    fake.on("GET", "/wait", FakeResponse::json("{}").after(200ms));
    auto client = make_client();

    ASSERT_TRUE(client->send(HttpRequest::get(fake.url("/a"))).ok());
    ASSERT_TRUE(client->send(HttpRequest::get(fake.url("/a"))).ok());
    auto seen = fake.requests();
    // The two requests come from the same client port, which shows the second one reused the first
    // connection.
    EXPECT_EQ(seen.at(0).client_port, seen.at(1).client_port);

    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Eight threads each wait 200 ms on the same client. max_in_flight of at least 2 shows that
    // the requests were served at the same time rather than one after another.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (client->send(HttpRequest::get(fake.url("/wait"))).ok()) ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, 8);
    EXPECT_GE(fake.max_in_flight(), 2);
}

TEST(HttpClient, ProxiesFromEitherCaseOfTheEnvironment) {
    // Builds settings from a map instead of the real environment. The getter returns null for
    // names that are not in the map.
    auto env = [](std::map<std::string, std::string> vars) {
        return ProxySettings::from_environment([vars](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        });
    };
    // The lowercase name wins over the uppercase one. HTTPS_PROXY is used only for https
    // addresses. ALL_PROXY is a fallback for both schemes, but a scheme-specific variable takes
    // priority over it. The same lowercase-first rule applies to no_proxy.
    EXPECT_EQ(env({{"HTTP_PROXY", "http://upper:1"}}).proxy_for("http://x.example/"), "http://upper:1");
    EXPECT_EQ(env({{"http_proxy", "http://lower:1"}, {"HTTP_PROXY", "http://upper:1"}})
                  .proxy_for("http://x.example/"),
              "http://lower:1");
    EXPECT_EQ(env({{"HTTPS_PROXY", "http://s:1"}}).proxy_for("https://x.example/"), "http://s:1");
    EXPECT_EQ(env({{"HTTPS_PROXY", "http://s:1"}}).proxy_for("http://x.example/"), "");
    EXPECT_EQ(env({{"ALL_PROXY", "http://all:1"}}).proxy_for("https://x.example/"), "http://all:1");
    EXPECT_EQ(
        env({{"all_proxy", "http://all:1"}, {"HTTP_PROXY", "http://h:1"}}).proxy_for("http://x.example/"),
        "http://h:1");
    EXPECT_EQ(env({{"NO_PROXY", "127.0.0.1,localhost"}}).no_proxy, "127.0.0.1,localhost");
    EXPECT_EQ(env({{"no_proxy", "a"}, {"NO_PROXY", "b"}}).no_proxy, "a");

    // Through a proxy: the request goes to the proxy in absolute form; NO_PROXY hosts go direct.
    FakeServices proxy, direct;
    // The proxy's route is keyed by the absolute URL, because a proxied request line carries the
    // full address. The .invalid name never resolves, so a success here can only have come through
    // the proxy.
    proxy.on("GET", "http://service.invalid/path", FakeResponse::json(R"({"via":"proxy"})"));
    direct.on("GET", "/path", FakeResponse::json(R"({"via":"direct"})"));
    auto client =
        make_client(HttpProfile::shared(), env({{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "127.0.0.1"}}));
    auto via_proxy = client->send(HttpRequest::get("http://service.invalid/path"));
    ASSERT_TRUE(via_proxy.ok()) << via_proxy.error();
    EXPECT_EQ(via_proxy->body, R"({"via":"proxy"})");
    auto bypass = client->send(HttpRequest::get(direct.url("/path")));
    ASSERT_TRUE(bypass.ok()) << bypass.error();
    EXPECT_EQ(bypass->body, R"({"via":"direct"})");
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST(Url, PercentEncodingKeepsOnlyUnreservedBytes) {
    // Only letters, digits and "-._~" are left as they are. '/' and '?' are escaped, and é becomes
    // its two UTF-8 bytes.
    EXPECT_EQ(percent_encode("1.21 Pre-Release 1"), "1.21%20Pre-Release%201");
    EXPECT_EQ(percent_encode("1.20.1+build"), "1.20.1%2Bbuild");
    EXPECT_EQ(percent_encode("a~b_c-d.e/f?g"), "a~b_c-d.e%2Ff%3Fg");
    EXPECT_EQ(percent_encode("é"), "%C3%A9");
}

TEST(Url, WireUrlEncodesOnlySpacesAndNonAscii) {
    // wire_url encodes only spaces and non-ASCII bytes. It leaves existing escapes, '+', '?' and
    // '#' as they are, and a URL with no path comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://cdn.example/files/1/A B.jar", "https://cdn.example/files/1/A%20B.jar"},
        {"https://cdn.example/é?q=a b#x y", "https://cdn.example/%C3%A9?q=a%20b#x%20y"},
        {"https://cdn.example/a%20b?x=%2B&y=+", "https://cdn.example/a%20b?x=%2B&y=+"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(wire_url(in), out) << in;
}

}  // namespace
}  // namespace vorn
