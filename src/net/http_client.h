#pragma once
// The one HTTP client of the launcher (libcurl underneath), used with three profiles.
//
// Safe by construction: only http and https, also on redirects; a redirect from https to http is refused
// unless it stays on loopback; credential headers and request bodies never follow a redirect to another
// origin (a body that a 307 or 308 would carry along ends the request instead); proxies come
// from HTTP_PROXY / HTTPS_PROXY / ALL_PROXY / NO_PROXY in either case. Nothing here logs anything.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vorn {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The most of an answer that is ever held in memory; a larger one is an error, never a crash.
inline constexpr std::size_t kMaxAnswerBytes = 32u << 20;

// What distinguishes the three clients of the launcher.
struct HttpProfile {
    std::string user_agent;
    std::chrono::milliseconds total_timeout{0};    // per request, body included; zero means none
    std::chrono::milliseconds connect_timeout{0};  // zero means libcurl's default
    // The cap on every answer held in memory (kMaxAnswerBytes); tests lower it to stay light.
    std::size_t max_answer_bytes = kMaxAnswerBytes;

    // Shared client: API requests, game files, content. 60 s per request.
    static HttpProfile shared();
    // Update feed and update downloads: 12 s to connect, no total limit.
    static HttpProfile update();
    // Java runtime downloads: no limit at all.
    static HttpProfile java_download();
};

// Contact address carried in the shared client's user agent.
inline constexpr std::string_view kUserAgentContact = "support@vornlauncher.net";

// Proxy configuration, read once when a client is built.
struct ProxySettings {
    std::string http;      // for http:// addresses
    std::string https;     // for https:// addresses
    std::string all;       // fallback for both
    std::string no_proxy;  // comma-separated hosts that go direct

    // Lower-case names win over upper-case ones (libcurl's order), but HTTP_PROXY counts too.
    static ProxySettings from_environment(const std::function<const char*(const char*)>& getenv_fn = nullptr);
    // The proxy for `url`, or empty for a direct connection (NO_PROXY is applied by libcurl).
    std::string proxy_for(std::string_view url) const;
};

enum class HttpMethod { Get, Post, Put, Delete };

// What the client answers for a body that is not JSON.
inline constexpr std::string_view kDecodingErrorText = "error decoding response body";

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> query;  // appended percent-encoded, in order
    HttpHeaders headers;
    std::optional<std::string> body;
    std::optional<std::chrono::milliseconds> timeout;  // replaces the profile's total time-out; zero: none
    std::chrono::seconds stall_timeout{0};             // abort when no byte arrives for this long; zero: off
    // The answer cap: fetch() and send() always hold the body to it, stream() only when `capped` is set
    // (a file that is read whole afterwards). The cap is the smaller of this and the client's own.
    std::size_t max_body = kMaxAnswerBytes;
    bool capped = false;
    // Asked about every redirect target after the client's own rules passed it: a text refuses the hop
    // (the request then fails with that text before anything is sent there).
    std::function<std::optional<std::string>(const std::string& url)> redirect_check;

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url);
    static HttpRequest put(std::string url);
    static HttpRequest del(std::string url);

    HttpRequest& with_query(std::string key, std::string value);
    HttpRequest& with_header(std::string name, std::string value);
    HttpRequest& with_bearer(std::string_view token);
    HttpRequest& with_json(const nlohmann::json& value);  // application/json
    HttpRequest& with_form(const std::vector<std::pair<std::string, std::string>>& fields);  // urlencoded
    HttpRequest& with_body(std::string body, std::string content_type);

    // The address with the query parameters appended.
    std::string full_url() const;
};

// Status line and headers of the final response (after redirects).
struct HttpResponseHead {
    int status = 0;
    HttpHeaders headers;                          // names as the server sent them
    std::optional<std::uint64_t> content_length;  // the announced length, when there is one
    std::string url;                              // address of the final response

    // First value of a header, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
    bool success() const { return status >= 200 && status <= 299; }
};

struct HttpResponse : HttpResponseHead {
    std::string body;

    // The body as JSON, or the client's decoding error text (`kDecodingErrorText`, nothing more).
    Result<nlohmann::json> json() const;
};

// Outcome of a request in detail: whether an answer arrived, and what failed.
struct HttpOutcome {
    enum class Failure {
        None,
        Send,    // no answer arrived: bad address, connection, TLS, time limit, redirect refused
        Body,    // the answer arrived but its body could not be read completely
        Aborted  // a callback asked to stop
    };
    Failure failure = Failure::None;
    std::string error;  // the client's error text; empty on success
    std::optional<HttpResponseHead> head;
    bool over_cap = false;  // a Body failure: the answer is larger than the cap

    bool ok() const { return failure == Failure::None; }
};

class HttpClient {
  public:
    // Called once with the final response's head; return false to stop without reading the body.
    using HeadFn = std::function<bool(const HttpResponseHead&)>;
    // Called for each piece of the final response's body; return false to stop.
    using ChunkFn = std::function<bool(std::string_view)>;

    // Fails only when libcurl cannot be set up.
    static Result<std::shared_ptr<HttpClient>> create(
        HttpProfile profile, ProxySettings proxy = ProxySettings::from_environment());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpProfile& profile() const;

    // Sends the request and reads the whole body, at most the cap. Any failure gives the client's error text.
    Result<HttpResponse> send(const HttpRequest& request) const;

    // The same, with the outcome in detail: the response holds the head when one arrived and the body
    // when it was read whole. `on_head` may stop before the body is read.
    struct Fetched {
        HttpOutcome outcome;
        HttpResponse response;
    };
    Fetched fetch(const HttpRequest& request, const HeadFn& on_head = nullptr) const;

    // Sends the request and streams the final body through `on_chunk`. Thread-safe.
    HttpOutcome stream(const HttpRequest& request, const HeadFn& on_head, const ChunkFn& on_chunk) const;

  private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

using HttpClientPtr = std::shared_ptr<HttpClient>;

}  // namespace vorn
