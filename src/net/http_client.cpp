/*
 * An HTTP client on libcurl's easy interface. Callers build an HttpRequest with the chained
 * setters. send and fetch then gather the body in memory under a size cap, while stream hands each
 * piece to the caller; all of them run Impl::perform. perform follows redirects itself, one hop
 * per loop turn. Each hop takes a pooled easy handle, resets and configures it, and lets the
 * header_line, body_data and on_progress callbacks record the exchange in an Exchange. It then
 * decides from those flags whether to fail, return or take the next hop. Handles share DNS results
 * and TLS sessions through one share object.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "net/url.h"
#include "base/utf8.h"
#include "base/version.h"

namespace vorn {

namespace {

// The hop counter starts at 0 for the first request, so up to 10 redirects are followed and the
// 11th is refused.
constexpr int kMaxRedirects = 10;
// Upper bound of the buffer fetch reserves from an announced length, whatever that length claims.
constexpr std::uint64_t kMaxReserve = 64ull << 20;

// Picks the largest whole unit: 1048576 gives "1 MiB", 2048 gives "2 KiB", 1536 gives "1536
// bytes".
std::string size_text(std::uint64_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Compares byte by byte through std::tolower, which is how header names are matched everywhere
// below.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Strips only spaces, tabs, CR and LF; text made only of these gives an empty string.
std::string trim(std::string_view s) {
    auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(begin, end - begin + 1));
}

// Headers that carry credentials: they never follow a redirect to another origin.
bool is_credential_header(std::string_view name) {
    return iequals(name, "authorization") || iequals(name, "proxy-authorization") ||
           iequals(name, "cookie") || iequals(name, "x-api-key");
}

// curl_global_init runs once per process. Its result is kept so that every later create fails with
// the same text if it failed.
std::once_flag g_curl_init_once;
CURLcode g_curl_init_result = CURLE_OK;

}  // namespace

// ---------------------------------------------------------------------------------------------- profiles

HttpProfile HttpProfile::shared() {
    return {"VornLauncher/1.0.0 (" + std::string(kUserAgentContact) + ")", std::chrono::seconds(60), {}};
}

HttpProfile HttpProfile::update() {
    return {std::string("VornLauncher/") + kLauncherVersion, {}, std::chrono::seconds(12)};
}

HttpProfile HttpProfile::java_download() {
    return {"VornLauncher/1.0", {}, {}};
}

// ---------------------------------------------------------------------------------------------- proxies

ProxySettings ProxySettings::from_environment(const std::function<const char*(const char*)>& getenv_fn) {
    // Each setting takes the lower-case variable first, then the upper-case one; an empty value
    // counts as unset, so http_proxy="" with HTTP_PROXY set uses the latter.
    auto get = [&](const char* lower_name, const char* upper_name) -> std::string {
        for (const char* name : {lower_name, upper_name}) {
            // A supplied lookup function replaces std::getenv entirely.
            const char* value = getenv_fn ? getenv_fn(name) : std::getenv(name);
            if (value != nullptr && *value != '\0') return value;
        }
        return {};
    };
    ProxySettings out;
    out.http = get("http_proxy", "HTTP_PROXY");
    out.https = get("https_proxy", "HTTPS_PROXY");
    out.all = get("all_proxy", "ALL_PROXY");
    out.no_proxy = get("no_proxy", "NO_PROXY");
    return out;
}

std::string ProxySettings::proxy_for(std::string_view url) const {
    auto parts = parse_url(url);
    // An unparsable URL gets an empty proxy, which perform passes on as a direct connection.
    if (!parts) return {};
    // https URLs use the https setting and every other scheme the http one; when that is empty,
    // the "all" setting is used.
    const std::string& specific = parts->scheme == "https" ? https : http;
    return specific.empty() ? all : specific;
}

// ---------------------------------------------------------------------------------------------- requests

namespace {
HttpRequest request_of(HttpMethod method, std::string url) {
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    return r;
}
}  // namespace

HttpRequest HttpRequest::get(std::string url) { return request_of(HttpMethod::Get, std::move(url)); }
HttpRequest HttpRequest::post(std::string url) { return request_of(HttpMethod::Post, std::move(url)); }
HttpRequest HttpRequest::put(std::string url) { return request_of(HttpMethod::Put, std::move(url)); }
HttpRequest HttpRequest::del(std::string url) { return request_of(HttpMethod::Delete, std::move(url)); }

HttpRequest& HttpRequest::with_query(std::string key, std::string value) {
    query.emplace_back(std::move(key), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::with_bearer(std::string_view token) {
    // The header is appended, so an Authorization header added earlier is not replaced.
    return with_header("Authorization", "Bearer " + std::string(token));
}

HttpRequest& HttpRequest::with_json(const nlohmann::json& value) {
    // Compact output; with the replace handler, invalid UTF-8 in strings is replaced instead of
    // making dump throw.
    return with_body(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                     "application/json");
}

HttpRequest& HttpRequest::with_form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        if (!text.empty()) text += '&';
        // Fields keep their order and are joined with '&': ("a","1") and ("b","2") give "a=1&b=2".
        text += percent_encode(key) + "=" + percent_encode(value);
    }
    return with_body(std::move(text), "application/x-www-form-urlencoded");
}

HttpRequest& HttpRequest::with_body(std::string content, std::string content_type) {
    body = std::move(content);
    // Removes any earlier content type in any letter case, so exactly one is sent.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [](const auto& h) { return iequals(h.first, "content-type"); }),
                  headers.end());
    headers.emplace_back("Content-Type", std::move(content_type));
    return *this;
}

std::string HttpRequest::full_url() const {
    if (query.empty()) return url;
    std::string out = url;
    // The fragment is set aside and put back at the end, so the query lands before it: "p?x=1#top"
    // with ("y","2") gives "p?x=1&y=2#top".
    auto hash = out.find('#');
    std::string fragment;
    if (hash != std::string::npos) {
        fragment = out.substr(hash);
        out.erase(hash);
    }
    char sep = out.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [key, value] : query) {
        out += sep;
        out += percent_encode(key) + "=" + percent_encode(value);
        sep = '&';
    }
    return out + fragment;
}

// ---------------------------------------------------------------------------------------------- responses

std::string HttpResponseHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The first match wins; a missing header gives the same empty string as an empty value.
        if (iequals(key, name)) return value;
    }
    return {};
}

Result<nlohmann::json> HttpResponse::json() const {
    // With no callback and exceptions off, bad text gives a discarded value instead of throwing.
    auto value = nlohmann::json::parse(body, nullptr, false);
    // One fixed sentence: the parser's detail quotes what it read last, which is the service's text (an
    // error page, or part of a token) and means nothing to a player.
    if (value.is_discarded()) return error(std::string(kDecodingErrorText));
    return value;
}

// ---------------------------------------------------------------------------------------------- client

struct HttpClient::Impl {
    HttpProfile profile;
    ProxySettings proxy;
    CURLSH* share = nullptr;
    // One mutex per libcurl lock data kind, so DNS and TLS session locking do not wait on each
    // other.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
    std::mutex pool_mutex;
    std::vector<CURL*> idle;  // easy handles keep their own connection caches; reused LIFO

    ~Impl() {
        for (CURL* h : idle) curl_easy_cleanup(h);
        if (share != nullptr) curl_share_cleanup(share);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        // The modulo keeps the index inside the array for any value libcurl passes.
        static_cast<Impl*>(user)->share_locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->share_locks[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].unlock();
    }

    // Reuses the most recently returned handle, else makes a new one; curl_easy_init may give
    // null, which perform checks.
    CURL* acquire() {
        {
            std::lock_guard guard(pool_mutex);
            if (!idle.empty()) {
                CURL* h = idle.back();
                idle.pop_back();
                return h;
            }
        }
        return curl_easy_init();
    }

    // Handles go back without cleanup; their options are cleared by curl_easy_reset at their next
    // use.
    void release(CURL* h) {
        std::lock_guard guard(pool_mutex);
        idle.push_back(h);
    }

    // The most of this request's answer that may be held in memory.
    std::uint64_t answer_cap(const HttpRequest& request) const {
        // The smaller limit wins: a 10 MiB request limit under a 50 MiB profile limit gives 10
        // MiB.
        return std::min<std::uint64_t>(request.max_body, profile.max_answer_bytes);
    }

    HttpOutcome perform(const HttpRequest& request, const HeadFn& on_head, const ChunkFn& on_chunk, bool capped);
};

namespace {

// State of one exchange (one hop of a redirect chain) seen by the libcurl callbacks.
struct Exchange {
    const HttpClient::HeadFn* on_head = nullptr;
    const HttpClient::ChunkFn* on_chunk = nullptr;
    HttpResponseHead head;
    bool head_complete = false;
    bool is_redirect = false;
    bool aborted = false;
    bool stalled = false;
    bool out_of_memory = false;  // a callback failed to allocate; no exception may cross libcurl
    // The answer cap, when this answer is held in memory: bytes of body seen, redirects' included.
    std::optional<std::uint64_t> cap;
    std::uint64_t received = 0;
    bool over_cap = false;
    std::string url;
    // Stall watch: the last time any byte moved.
    std::chrono::steady_clock::duration stall_limit{};
    std::chrono::steady_clock::time_point last_movement = std::chrono::steady_clock::now();
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;

    // Runs for every status line, so an interim 1xx answer and each new response start from an
    // empty head.
    void start_status_line(std::string_view line) {
        head = HttpResponseHead{};
        head.url = url;
        head_complete = false;
        // "HTTP/1.1 200 OK"
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            // Reads the three characters after the first space: "HTTP/2 404" gives 404, and
            // non-digits give 0 through atoi.
            head.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        }
    }
};

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

size_t header_line(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t length = size * count;
    std::string_view line(data, length);
    // Status lines begin a new head; every other line is a header or the blank line that ends the
    // block.
    if (line.rfind("HTTP/", 0) == 0) {
        ex->start_status_line(trim(line));
        return length;
    }
    std::string text = trim(line);
    if (text.empty()) {
        // End of a header block. 1xx blocks are followed by the real one.
        if (ex->head.status >= 100 && ex->head.status < 200) return length;
        ex->head_complete = true;
        // A redirect status without a Location header is treated as the final answer and reaches
        // on_head.
        ex->is_redirect = is_redirect_status(ex->head.status) && !ex->head.header("location").empty();
        if (!ex->is_redirect && ex->on_head != nullptr && *ex->on_head) {
            // Returning less than `length` makes libcurl stop the transfer; the flag tells perform
            // why it stopped.
            if (!(*ex->on_head)(ex->head)) {
                ex->aborted = true;
                return 0;
            }
        }
        // An announced length over the cap ends the answer before any of its body is read.
        if (!ex->is_redirect && ex->cap && ex->head.content_length && *ex->head.content_length > *ex->cap) {
            ex->over_cap = true;
            return 0;
        }
        return length;
    }
    auto colon = text.find(':');
    // Lines without a colon are ignored.
    if (colon == std::string::npos) return length;
    std::string name = trim(std::string_view(text).substr(0, colon));
    std::string value = trim(std::string_view(text).substr(colon + 1));
    if (iequals(name, "content-length")) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(value.c_str(), &end, 10);
        // Kept only when strtoull consumed the whole value; "12abc" leaves the length unset.
        if (end != value.c_str() && *end == '\0') ex->head.content_length = n;
    }
    ex->head.headers.emplace_back(std::move(name), std::move(value));
    return length;
}

size_t body_data(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t length = size * count;
    if (ex->cap) {
        // Counted before the redirect check, so redirect bodies use up the cap too. With a cap of
        // 1000 and 900 bytes seen, a 200-byte piece gives 1100 and ends the transfer.
        ex->received += length;
        if (ex->received > *ex->cap) {
            ex->over_cap = true;
            return 0;
        }
    }
    if (ex->is_redirect) return length;  // a redirect's own body is dropped
    if (ex->on_chunk != nullptr && *ex->on_chunk && !(*ex->on_chunk)(std::string_view(data, length))) {
        ex->aborted = true;
        return 0;
    }
    return length;
}

// libcurl is C: whatever our callbacks throw (an allocation that fails, a receiver's exception) is
// caught here and ends the transfer.
template <size_t (*Callback)(char*, size_t, size_t, void*)>
size_t guarded_callback(char* data, size_t size, size_t count, void* user) noexcept {
    // Any exception sets out_of_memory as well, so perform reports every throw as running out of
    // memory.
    try {
        return Callback(data, size, count, user);
    } catch (...) {
        auto* ex = static_cast<Exchange*>(user);
        ex->aborted = true;
        ex->out_of_memory = true;
        return 0;
    }
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* ex = static_cast<Exchange*>(user);
    auto now = std::chrono::steady_clock::now();
    // Any change in either counter counts as movement and restarts the stall clock.
    if (down != ex->last_down || up != ex->last_up) {
        ex->last_down = down;
        ex->last_up = up;
        ex->last_movement = now;
        return 0;
    }
    // The clock starts when the Exchange is made, so time spent connecting counts; with a 30
    // second limit, 30 seconds without change stops the transfer.
    if (now - ex->last_movement >= ex->stall_limit) {
        ex->stalled = true;
        return 1;
    }
    return 0;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        // When appending fails, the list built so far is kept and that one line is not sent.
        if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    }
};

std::string curl_error_text(CURLcode rc, const char* buffer) {
    // libcurl's detailed buffer text is preferred over the generic text for the code.
    if (buffer != nullptr && buffer[0] != '\0') return trim(buffer);
    return curl_easy_strerror(rc);
}

}  // namespace

HttpOutcome HttpClient::Impl::perform(const HttpRequest& request, const HeadFn& on_head,
                                      const ChunkFn& on_chunk, bool capped) {
    using Clock = std::chrono::steady_clock;
    HttpOutcome outcome;
    auto fail = [&](HttpOutcome::Failure kind, std::string text) {
        outcome.failure = kind;
        outcome.error = std::move(text);
        return outcome;
    };

    // Method, body and headers are copies because a redirect may change all three for the next
    // hop.
    std::string url = wire_url(request.full_url());
    HttpMethod method = request.method;
    std::optional<std::string> body = request.body;
    HttpHeaders headers = request.headers;

    auto total = request.timeout.value_or(profile.total_timeout);
    std::optional<Clock::time_point> deadline;
    // One deadline covers every hop; a total of zero means no deadline.
    if (total.count() > 0) deadline = Clock::now() + total;

    for (int hop = 0;; ++hop) {
        auto parts = parse_url(url);
        if (!parts) return fail(HttpOutcome::Failure::Send, "invalid URL: " + clip_for_message(url));
        // Checked on every hop, so a redirect cannot lead to another scheme.
        if (parts->scheme != "http" && parts->scheme != "https") {
            return fail(HttpOutcome::Failure::Send,
                        "URL scheme \"" + parts->scheme + "\" is not allowed (http or https only)");
        }

        CURL* h = acquire();
        if (h == nullptr) return fail(HttpOutcome::Failure::Send, "could not create a transfer handle");
        // Clears whatever options the handle's previous use left on it.
        curl_easy_reset(h);
        char error_buffer[CURL_ERROR_SIZE] = {0};
        Exchange ex;
        ex.on_head = &on_head;
        ex.on_chunk = &on_chunk;
        ex.url = url;
        // The cap applies only when the caller asks for it; streamed answers may have none.
        if (capped) ex.cap = answer_cap(request);

        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_SHARE, share);
        curl_easy_setopt(h, CURLOPT_USERAGENT, profile.user_agent.c_str());
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed below, under our rules
        curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
        std::string proxy_url = proxy.proxy_for(url);
        curl_easy_setopt(h, CURLOPT_PROXY, proxy_url.c_str());  // "" = direct, never libcurl's own env lookup
        curl_easy_setopt(h, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
        if (profile.connect_timeout.count() > 0) {
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(profile.connect_timeout.count()));
        }
        if (deadline) {
            // Each hop gets only the time left: with a 60 second total and 45 seconds spent, the
            // next hop gets 15000 ms, and none left fails before sending.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                release(h);
                return fail(HttpOutcome::Failure::Send, "operation timed out");
            }
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        }
        // The stall watch and its callback are set only when the request has a stall timeout.
        if (request.stall_timeout.count() > 0) {
            ex.stall_limit = request.stall_timeout;
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        }
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &guarded_callback<&header_line>);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &guarded_callback<&body_data>);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);

        HeaderList list;
        for (const auto& [name, value] : headers) list.add(name + ": " + value);
        list.add("Expect:");  // no 100-continue round trip for large bodies
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.list);

        switch (method) {
            case HttpMethod::Get:
                curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Post:
                curl_easy_setopt(h, CURLOPT_POST, 1L);
                break;
            case HttpMethod::Put:
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
                break;
            case HttpMethod::Delete:
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
                break;
        }
        // POST and PUT without a body send an empty one; COPYPOSTFIELDS copies the data, so the
        // temporary empty string may go away.
        if (body || method == HttpMethod::Post || method == HttpMethod::Put) {
            const std::string& content = body ? *body : std::string();
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, content.c_str());
        }

        CURLcode rc = curl_easy_perform(h);
        char* redirect_target = nullptr;
        std::string next_url;
        // The redirect target is read before the handle returns to the pool.
        if (rc == CURLE_OK && ex.is_redirect &&
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect_target) == CURLE_OK &&
            redirect_target != nullptr) {
            next_url = wire_url(redirect_target);
        }
        // Drop our pointers from the handle before it goes back to the pool.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        release(h);

        // The flags are checked in a fixed order: out of memory, over the cap, aborted by a
        // receiver, libcurl's error, then the final answer or a redirect. A failure after a
        // complete head counts as a body failure, and before it as a send failure.
        if (ex.out_of_memory) {
            return fail(ex.head_complete ? HttpOutcome::Failure::Body : HttpOutcome::Failure::Send,
                        "error reading response: out of memory");
        }
        if (ex.over_cap) {
            // The head is kept only when it belongs to the final answer, never to a redirect.
            if (ex.head_complete && !ex.is_redirect) outcome.head = ex.head;
            outcome.over_cap = true;
            return fail(HttpOutcome::Failure::Body,
                        "error reading response body: the answer is larger than " + size_text(*ex.cap));
        }
        if (ex.aborted) {
            outcome.head = ex.head;
            return fail(HttpOutcome::Failure::Aborted, "transfer stopped by the receiver");
        }
        if (rc != CURLE_OK) {
            // A stall reports the configured number of seconds instead of libcurl's generic text.
            std::string text = ex.stalled ? "no data received for " +
                                                std::to_string(request.stall_timeout.count()) + " seconds"
                                          : curl_error_text(rc, error_buffer);
            if (ex.head_complete && !ex.is_redirect) {
                outcome.head = ex.head;
                return fail(HttpOutcome::Failure::Body, "error reading response body: " + text);
            }
            return fail(HttpOutcome::Failure::Send, "error sending request: " + text);
        }
        if (!ex.is_redirect) {
            outcome.head = std::move(ex.head);
            return outcome;
        }

        // A redirect: follow it under our rules.
        if (hop + 1 > kMaxRedirects) return fail(HttpOutcome::Failure::Send, "too many redirects");
        if (next_url.empty()) return fail(HttpOutcome::Failure::Send, "redirect without a usable location");
        // The general redirect rules apply first, then the request's own check; both run before
        // any header is changed.
        if (auto refusal = redirect_refusal(url, next_url)) return fail(HttpOutcome::Failure::Send, *refusal);
        if (request.redirect_check) {
            if (auto refusal = request.redirect_check(next_url)) return fail(HttpOutcome::Failure::Send, *refusal);
        }
        auto next = parse_url(next_url);
        // A target that cannot be parsed counts as another origin, so credentials are stripped.
        const bool same_origin = next && origin_key(*next) == origin_key(*parts);
        if (!same_origin) {
            headers.erase(std::remove_if(headers.begin(), headers.end(),
                                         [](const auto& h) { return is_credential_header(h.first); }),
                          headers.end());
        }
        int status = ex.head.status;
        // 303 turns any method but GET into GET; 301 and 302 turn only POST into GET; 307 and 308
        // keep the method and body, e.g. a POST answered with 307 resends its body to the same
        // origin.
        bool to_get = status == 303 ? method != HttpMethod::Get
                                    : (status == 301 || status == 302) && method == HttpMethod::Post;
        // Bodies carry credentials too (refresh tokens, device codes, Xbox tokens): a body that would go
        // along (307, 308) is never sent to another origin.
        if (!same_origin && !to_get && body) {
            return fail(HttpOutcome::Failure::Send, "redirect of a request body to another origin refused");
        }
        if (to_get) {
            method = HttpMethod::Get;
            // The body is dropped and its content type with it, so the GET carries neither.
            body.reset();
            headers.erase(std::remove_if(headers.begin(), headers.end(),
                                         [](const auto& h) { return iequals(h.first, "content-type"); }),
                          headers.end());
        }
        url = std::move(next_url);
    }
}

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpProfile profile, ProxySettings proxy) {
    std::call_once(g_curl_init_once, [] { g_curl_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (g_curl_init_result != CURLE_OK) return error(curl_easy_strerror(g_curl_init_result));
    auto impl = std::make_unique<Impl>();
    impl->profile = std::move(profile);
    impl->proxy = std::move(proxy);
    impl->share = curl_share_init();
    if (impl->share == nullptr) return error("could not set up the HTTP client");
    curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    // impl.get() stays valid: the Impl is on the heap, and moving the unique_ptr into the client
    // does not move it.
    curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
    // Only DNS results and TLS sessions are shared; connections stay with each handle.
    curl_share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

const HttpProfile& HttpClient::profile() const {
    return impl_->profile;
}

HttpOutcome HttpClient::stream(const HttpRequest& request, const HeadFn& on_head,
                               const ChunkFn& on_chunk) const {
    // Whether the answer is capped follows the request's own setting.
    return impl_->perform(request, on_head, on_chunk, request.capped);
}

HttpClient::Fetched HttpClient::fetch(const HttpRequest& request, const HeadFn& on_head) const {
    Fetched fetched;
    std::string& body = fetched.response.body;
    const std::uint64_t cap = impl_->answer_cap(request);
    // fetch always caps, since it holds the whole body in memory.
    fetched.outcome = impl_->perform(
        request,
        [&](const HttpResponseHead& head) {
            if (on_head && !on_head(head)) return false;
            // A hostile announced length must not make us reserve gigabytes up front.
            if (head.content_length) body.reserve(std::min({*head.content_length, cap, kMaxReserve}));
            return true;
        },
        [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        },
        true);
    // Copies the head into the response's head part when there is one.
    if (fetched.outcome.head) static_cast<HttpResponseHead&>(fetched.response) = *fetched.outcome.head;
    // On any failure the partial body is cleared, so callers never see part of an answer as the
    // whole.
    if (!fetched.outcome.ok()) body.clear();
    return fetched;
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
    auto fetched = fetch(request);
    // Only the error text is passed on; the head of a failed answer is dropped here.
    if (!fetched.outcome.ok()) return error(fetched.outcome.error);
    return std::move(fetched.response);
}

}  // namespace vorn
