/*
 * Runs an HTTP server on a loopback port in a background thread for tests. Each request is
 * answered from routes that map a method and target to a handler returning a FakeResponse.
 * FakeResponse builders describe the answer: status, headers, delay, pieced or chunked bodies,
 * bodies that never end, or connections dropped before the answer or partway through the body.
 * Each request handle sees is logged before it is routed, and the requests being served are
 * counted so tests can read the peak concurrency. One mutex guards routes, log and counters; a
 * separate stop flag and condition variable wake sleeping handlers when the server is destroyed.
 */
#include "support/fake_services.h"

#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vorn::test {

namespace {

// This is an ASCII case-insensitive compare used for header names. Strings of different lengths
// are unequal at once.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// httplib does not hand the connection to a handler, so find it: the socket whose local port is ours and
// whose peer port is the client's. Shutting it down makes the client see a connection closed unanswered.
void shut_connection(int server_port, int peer_port) {
    // When the descriptor list cannot be opened, nothing is shut and handling goes on.
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        // "." and ".." become 0 through atoi, so they are skipped along with the standard streams.
        int fd = std::atoi(entry->d_name);
        if (fd <= 2) continue;
        sockaddr_storage local{}, peer{};
        socklen_t local_len = sizeof local, peer_len = sizeof peer;
        // Descriptors that are not sockets, and sockets with no peer such as the listener, fail
        // one of these calls and are skipped.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
        // The first socket whose local and peer ports both match is shut both ways, and the search
        // stops there.
        if (socket_port(local) == server_port && socket_port(peer) == peer_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

}  // namespace

// ------------------------------------------------------------------------------------------- responses

FakeResponse FakeResponse::json(std::string body, int status) {
    // The default content type of FakeResponse is kept.
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

FakeResponse FakeResponse::text(std::string body, int status, std::string content_type) {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    return r;
}

FakeResponse FakeResponse::bytes(std::string body) {
    return text(std::move(body), 200, "application/octet-stream");
}

// The body is empty; the client is sent to the Location header.
FakeResponse FakeResponse::redirect(std::string location, int status) {
    FakeResponse r;
    r.status = status;
    r.content_type = "text/plain";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

// The answer is never sent: handle shuts the connection instead.
FakeResponse FakeResponse::dropped() {
    FakeResponse r;
    r.drop = Drop::BeforeAnswer;
    return r;
}

// The full body size is declared, but only about half of it is sent before the stream is aborted.
FakeResponse FakeResponse::cut_off(std::string body) {
    FakeResponse r = bytes(std::move(body));
    r.drop = Drop::MidBody;
    return r;
}

// `piece` is sent as a chunk again and again until a write fails or the server stops.
FakeResponse FakeResponse::endless(std::string piece) {
    FakeResponse r = bytes(std::move(piece));
    r.repeat_forever = true;
    return r;
}

// This and the builders below return `*this`, so they chain, e.g. `bytes(x).after(wait).slowly(4,
// pause)`.
FakeResponse& FakeResponse::with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

FakeResponse& FakeResponse::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

// The body is sent `piece` bytes at a time, with `pause` after each piece.
FakeResponse& FakeResponse::slowly(std::size_t piece, std::chrono::milliseconds pause) {
    chunk_size = piece;
    chunk_delay = pause;
    return *this;
}

// The answer has no Content-Length and uses chunked transfer instead.
FakeResponse& FakeResponse::chunked() {
    without_length = true;
    return *this;
}

// The first matching header wins. A missing header gives an empty string, the same as an empty
// value; has_header tells the two apart.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return {};
}

bool RecordedRequest::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); });
}

// ------------------------------------------------------------------------------------------- server

struct FakeServices::Impl {
    httplib::Server server;
    std::thread thread;
    std::string host;
    int port = 0;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Handler> routes;  // (method, target)
    std::vector<RecordedRequest> log;
    // `in_flight` counts handlers between enter and leave, and `max_in_flight` holds its peak.
    int in_flight = 0;
    int max_in_flight = 0;

    // This is kept apart from `mutex`, so a sleeping handler holds no lock the others need.
    std::mutex stop_mutex;
    std::condition_variable stop_cv;
    bool stopping = false;

    // Sleeps, but wakes at once when the server is being torn down. False when stopping.
    bool pause(std::chrono::milliseconds wait) {
        // Zero or negative waits return at once without taking the lock.
        if (wait.count() <= 0) return true;
        std::unique_lock lock(stop_mutex);
        // `wait_for` with a predicate returns true once `stopping` is set. Negating it makes false
        // mean the server is stopping.
        return !stop_cv.wait_for(lock, wait, [&] { return stopping; });
    }

    void enter() {
        std::lock_guard guard(mutex);
        max_in_flight = std::max(max_in_flight, ++in_flight);
    }
    void leave() {
        std::lock_guard guard(mutex);
        --in_flight;
    }

    // For GET /a?x=1 the lookups run (GET,/a?x=1), (*,/a?x=1), (GET,/a), (*,/a). An exact-target
    // route is used only when the target has a query.
    Handler find_route(const RecordedRequest& request) {
        std::lock_guard guard(mutex);
        for (const std::string& method : {request.method, std::string("*")}) {
            auto exact = routes.find({method, request.target});
            if (exact != routes.end() && request.target.find('?') != std::string::npos) return exact->second;
        }
        for (const std::string& method : {request.method, std::string("*")}) {
            auto by_path = routes.find({method, request.path});
            if (by_path != routes.end()) return by_path->second;
        }
        return nullptr;
    }

    // The request is logged before routing, so unrouted and dropped requests still appear in
    // requests().
    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        auto question = req.target.find('?');
        recorded.path = req.target.substr(0, question);
        recorded.query = question == std::string::npos ? std::string() : req.target.substr(question + 1);
        for (const auto& [key, value] : req.headers) {
            // httplib adds these for its own bookkeeping; they were not sent.
            if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
                continue;
            recorded.headers.emplace_back(key, value);
        }
        recorded.body = req.body;
        // The client's port is what shut_connection uses to find this connection's socket.
        recorded.client_port = req.remote_port;
        {
            std::lock_guard guard(mutex);
            log.push_back(recorded);
        }

        // Every path below must call leave: directly for drops and whole bodies, and from the
        // provider's release callback for streamed bodies.
        enter();
        Handler handler = find_route(recorded);
        FakeResponse answer =
            handler ? handler(recorded) : FakeResponse::json(R"({"error":"no route"})", 404);
        // When the delay is cut short by teardown or the answer is dropped, the socket is shut
        // before httplib writes anything. The 500 only fills httplib's response object.
        if (!pause(answer.delay) || answer.drop == FakeResponse::Drop::BeforeAnswer) {
            shut_connection(port, req.remote_port);
            leave();
            res.status = 500;
            return;
        }

        res.status = answer.status;
        for (const auto& [name, value] : answer.headers) res.set_header(name, value);
        // The provider writes the piece on every call and never calls done, so the stream ends
        // only when a write fails or the server stops.
        if (answer.repeat_forever) {
            auto piece = std::make_shared<std::string>(std::move(answer.body));
            res.set_chunked_content_provider(
                answer.content_type,
                [piece](size_t, httplib::DataSink& sink) { return sink.write(piece->data(), piece->size()); },
                [this](bool) { leave(); });
            return;
        }
        // A body cut off mid-way never takes the chunked path, even when without_length is set; it
        // falls through to the sized provider below.
        if (answer.without_length && answer.drop == FakeResponse::Drop::None) {
            auto body = std::make_shared<std::string>(std::move(answer.body));
            // With no piece size given, pieces are 64 KiB.
            std::size_t piece = answer.chunk_size > 0 ? answer.chunk_size : 64 * 1024;
            auto pause_after = answer.chunk_delay;
            auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider(
                answer.content_type,
                [this, body, piece, pause_after, sent](size_t, httplib::DataSink& sink) {
                    // Once every byte is out, done ends the chunked stream.
                    if (*sent >= body->size()) {
                        sink.done();
                        return true;
                    }
                    std::size_t n = std::min(piece, body->size() - *sent);
                    // A failed write means the client is gone, and returning false aborts the
                    // stream.
                    if (!sink.write(body->data() + *sent, n)) return false;
                    *sent += n;
                    // A pause interrupted by teardown returns false and aborts the stream.
                    return pause(pause_after);
                },
                [this](bool) { leave(); });
            return;
        }
        // The whole body is set at once with its length. The request stops counting as in flight
        // here, before httplib sends the bytes.
        if (answer.drop == FakeResponse::Drop::None && answer.chunk_size == 0) {
            res.set_content(answer.body, answer.content_type);
            leave();
            return;
        }
        // Bodies sent piece by piece (slow or cut off); in flight until the last piece is out.
        auto body = std::make_shared<std::string>(std::move(answer.body));
        bool cut = answer.drop == FakeResponse::Drop::MidBody;
        // With no piece size, the body goes out in one piece.
        std::size_t piece = answer.chunk_size > 0 ? answer.chunk_size : body->size();
        auto pause_after = answer.chunk_delay;
        res.set_content_provider(
            body->size(), answer.content_type,
            [this, body, cut, piece, pause_after](size_t offset, size_t length, httplib::DataSink& sink) {
                if (cut) {
                    // The first call writes half the body (at least 1 byte), and the next call, at
                    // a later offset, fails. For a 10-byte body, 5 bytes arrive and then the
                    // stream aborts. An empty body aborts at once.
                    if (offset > 0 || body->empty()) return false;
                    sink.write(body->data(), std::max<size_t>(1, body->size() / 2));
                    return true;
                }
                // httplib passes the current offset and the bytes still due, and calls again after
                // each write. E.g. 10 bytes with pieces of 4 go out as 4, 4, 2.
                size_t n = std::min(piece, length);
                if (!sink.write(body->data() + offset, n)) return false;
                return pause(pause_after);
            },
            [this](bool) { leave(); });
    }
};

FakeServices::FakeServices(std::string host) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.host = std::move(host);
    // A pool of 64 workers lets up to 64 requests be handled at the same time.
    impl.server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    impl.server.set_keep_alive_timeout(2);
    impl.server.set_keep_alive_max_count(1000);
    prepare_loopback_server(impl.server);
    auto handler = [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); };
    // Every method and path reaches handle, which does its own routing.
    impl.server.Get(".*", handler);
    impl.server.Post(".*", handler);
    impl.server.Put(".*", handler);
    impl.server.Delete(".*", handler);
    impl.server.Patch(".*", handler);
    impl.server.Options(".*", handler);
    // Returns the port chosen, or a value of zero or less when binding fails.
    impl.port = impl.server.bind_to_any_port(impl.host);
    if (impl.port <= 0) throw std::runtime_error("fake services: cannot bind a loopback port");
    widen_listen_backlog(impl.port);
    // The lambda holds a reference to the heap-held Impl. The destructor joins this thread before
    // impl_ goes away.
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServices::~FakeServices() {
    {
        std::lock_guard lock(impl_->stop_mutex);
        impl_->stopping = true;
    }
    impl_->stop_cv.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeServices::port() const {
    return impl_->port;
}

std::string FakeServices::url() const {
    return "http://" + impl_->host + ":" + std::to_string(impl_->port);
}

std::string FakeServices::url(std::string_view target) const {
    return url() + std::string(target);
}

void FakeServices::on(std::string method, std::string target, FakeResponse response) {
    // The same response is copied out on every call.
    on_call(std::move(method), std::move(target), [response](const RecordedRequest&) { return response; });
}

void FakeServices::on_sequence(std::string method, std::string target, std::vector<FakeResponse> responses) {
    if (responses.empty())
        throw std::invalid_argument("fake services: on_sequence needs at least one answer");
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    auto list = std::make_shared<std::vector<FakeResponse>>(std::move(responses));
    on_call(std::move(method), std::move(target), [state, list](const RecordedRequest&) {
        std::lock_guard guard(state->first);
        // The index stops at the last answer. With three answers, the fourth and later calls all
        // get the third.
        std::size_t index = std::min(state->second++, list->size() - 1);
        return (*list)[index];
    });
}

void FakeServices::fail_first(std::string method, std::string target, int failures, FakeResponse failure,
                              FakeResponse success) {
    // A negative count means no failures. E.g. 2 gives failure, failure, then success on every
    // later call.
    std::vector<FakeResponse> list(static_cast<std::size_t>(std::max(0, failures)), failure);
    list.push_back(std::move(success));
    on_sequence(std::move(method), std::move(target), std::move(list));
}

void FakeServices::on_call(std::string method, std::string target, Handler handler) {
    std::lock_guard guard(impl_->mutex);
    // Registering the same method and target again replaces the handler. New routes apply from the
    // next request's lookup.
    impl_->routes[{std::move(method), std::move(target)}] = std::move(handler);
}

// This returns a copy, so it is safe to hold while the server keeps logging.
std::vector<RecordedRequest> FakeServices::requests() const {
    std::lock_guard guard(impl_->mutex);
    return impl_->log;
}

std::vector<RecordedRequest> FakeServices::requests_to(std::string_view path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests()) {
        // This compares the path without its query, so /a matches /a?x=1.
        if (r.path == path) out.push_back(std::move(r));
    }
    return out;
}

std::size_t FakeServices::count(std::string_view path) const {
    return requests_to(path).size();
}

int FakeServices::max_in_flight() const {
    std::lock_guard guard(impl_->mutex);
    return impl_->max_in_flight;
}

void FakeServices::clear_log() {
    std::lock_guard guard(impl_->mutex);
    impl_->log.clear();
    // The peak restarts from the requests still being served, so those stay counted.
    impl_->max_in_flight = impl_->in_flight;
}

}  // namespace vorn::test
