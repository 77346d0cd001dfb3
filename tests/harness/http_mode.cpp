/*
 * Runs the harness as a loopback web server. It checks the static folder, makes a random token and
 * starts the core with an event hub as its event sink. It then registers a command route, an
 * event-stream route and a catch-all file route on an httplib server bound to 127.0.0.1. A
 * command's handler thread blocks on a promise until the dispatcher replies, while events fan out
 * through the hub into per-client queues that each stream's content provider drains. When standard
 * input closes, every stream is closed, the server stops and the process ends with _exit.
 */
#include "http_mode.h"

#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "harness_session.h"
#include "request_envelope.h"
#include "lib/event_sink.h"
#include "app/startup.h"

namespace vorn::harness {
namespace {

namespace fs = std::filesystem;

std::string random_token() {
    unsigned char bytes[32];
    // On failure an empty token comes back, and run_http_mode refuses to start with it.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string token;
    // b & 63 keeps the low six bits, so each byte picks one of the 64 symbols and the token
    // carries 32 × 6 = 192 random bits.
    for (unsigned char b : bytes) token += alphabet[b & 63];  // 32 symbols of 6 bits each
    return token;
}

bool same_text(const std::string& a, const std::string& b) {
    // The size check comes first because CRYPTO_memcmp compares a given length; CRYPTO_memcmp's
    // running time does not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Fans events out to every open event stream; each stream keeps its own queue, so order is kept.
class EventHub final : public EventSink {
public:
    // Per-stream state: emit appends frames and signals ready, close_all sets closed, and the
    // stream's content provider waits on ready and drains frames. The hub and the provider each
    // hold it through a shared_ptr.
    struct Client {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::string> frames;
        bool closed = false;
    };

    void emit(std::string_view event, std::string payload_json) override {
        // Server-sent event layout: an event line, a data line, then a blank line. For example,
        // emit("x", "{}") queues "event: x\ndata: {}\n\n", and an empty payload is sent as null.
        std::string frame = "event: " + std::string(event) + "\ndata: " + (payload_json.empty() ? "null" : payload_json) + "\n\n";
        // The hub lock is taken before each client lock, the same order as in close_all, so a join
        // or leave cannot interleave with a fan-out.
        std::lock_guard lock(mutex_);
        for (auto& client : clients_) {
            std::lock_guard client_lock(client->mutex);
            client->frames.push_back(frame);
            client->ready.notify_one();
        }
    }

    // A client receives only events emitted after it joins; nothing is replayed.
    std::shared_ptr<Client> join() {
        auto client = std::make_shared<Client>();
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        return client;
    }

    void leave(const std::shared_ptr<Client>& client) {
        std::lock_guard lock(mutex_);
        // list::remove compares shared_ptr identity, so only this client's entry goes.
        clients_.remove(client);
    }

    // Wakes every waiting provider so it sees closed and ends its stream; a client that joins
    // afterwards is not closed.
    void close_all() {
        std::lock_guard lock(mutex_);
        for (auto& client : clients_) {
            std::lock_guard client_lock(client->mutex);
            client->closed = true;
            client->ready.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::list<std::shared_ptr<Client>> clients_;
};

// One thread per connection: a slow client or an open event stream holds only its own thread, so a
// command call is never left waiting for a free worker.
class ThreadPerConnection final : public httplib::TaskQueue {
public:
    // The count rises before the thread starts, so shutdown cannot see zero while a task is being
    // launched. The threads are detached, and shutdown waits on the count instead of joining them.
    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            ++active_;
        }
        std::thread([this, fn = std::move(fn)] {
            fn();
            std::lock_guard lock(mutex_);
            if (--active_ == 0) idle_.notify_all();
        }).detach();
    }
    void shutdown() override {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return active_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t active_ = 0;
};

// Matches the extension exactly, so ".HTML" or ".mjs" fall back to application/octet-stream.
std::string content_type_of(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    return "application/octet-stream";
}

// The file under `root` that a request path names, else the page (as the shell answers).
fs::path resolve_static(const fs::path& root, const std::string& request_path) {
    const fs::path page = root / "index.html";
    fs::path relative;
    std::stringstream parts(request_path);
    std::string part;
    // Splits on '/' and drops empty pieces, so "//a///b" becomes a/b.
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        // Any dot segment, backslash or NUL byte sends the whole request to the page rather than
        // being cleaned up.
        if (part == "." || part == ".." || part.find('\\') != std::string::npos || part.find('\0') != std::string::npos) {
            return page;
        }
        relative /= part;
    }
    // The path "/" yields no parts and gets index.html.
    if (relative.empty()) return page;
    std::error_code ec;
    // weakly_canonical resolves symbolic links and dot parts, so a link inside root that leads
    // outside shows up as a path outside root.
    const fs::path candidate = fs::weakly_canonical(root / relative, ec);
    // Folders, missing files and lookup errors all get the page, so a front-end route such as
    // /settings loads the app.
    if (ec || !fs::is_regular_file(candidate, ec)) return page;
    // Compares component by component against the canonical root. With root /srv/dist,
    // /srv/dist/app.js is served but /srv/dist2/app.js is not.
    const auto [root_end, unused] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    (void)unused;
    return root_end == root.end() ? candidate : page;
}

bool read_file(const fs::path& file, std::string& out) {
    // Binary mode keeps image bytes unchanged; false only when the file cannot be opened.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

}  // namespace

// Scans every argument, and a later error overwrites an earlier one. Options come back only when
// --http appears; the caller treats any non-empty error as a usage failure even then.
std::optional<HttpOptions> parse_http_options(int argc, char** argv, std::string& error) {
    bool http = false;
    HttpOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--http") {
            http = true;
        } else if (arg == "--static" && i + 1 < argc) {
            options.static_dir = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            try {
                // stoi reads a leading number, so "80x" gives 80; text with no number throws and
                // becomes -1, which fails the range check.
                options.port = std::stoi(argv[++i]);
            } catch (...) {
                options.port = -1;
            }
            if (options.port < 0 || options.port > 65535) error = "harness: --port needs a number from 0 to 65535";
        } else {
            error = "harness: unknown argument " + arg + " (use --http --static DIR [--port N])";
        }
    }
    if (!http) {
        // With no arguments, no options and no error mean line mode; any argument without --http
        // is an error.
        if (error.empty() && argc > 1) error = "harness: --static and --port belong to --http";
        return std::nullopt;
    }
    if (options.static_dir.empty() && error.empty()) error = "harness: --http needs --static DIR";
    return options;
}

int run_http_mode(const HttpOptions& options) {
    std::error_code ec;
    // The root must be canonical so that resolve_static's prefix comparison against canonical
    // candidates can match.
    const fs::path root = fs::weakly_canonical(options.static_dir, ec);
    if (ec || !fs::is_regular_file(root / "index.html")) {
        std::fprintf(stderr, "harness: %s holds no index.html\n", options.static_dir.c_str());
        return 2;
    }
    const std::string token = random_token();
    if (token.empty()) {
        std::fprintf(stderr, "harness: no random bytes for the token\n");
        return 2;
    }

    // Shared with the core as its event sink and captured by each stream's closing callback.
    auto hub = std::make_shared<EventHub>();
    Platform platform;
    platform.events = hub;
    // An exit request from the core flushes output and ends the process at once; no destructors or
    // server shutdown run.
    platform.request_exit = [](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    };
    auto core = start_core(std::move(platform));
    if (!core) {
        std::fprintf(stderr, "%s\n", core.error().c_str());
        return kStartupFailureExitCode;
    }
    CommandHandler& commands = *core->dispatcher;

    httplib::Server server;
    // httplib asks this factory for its task queue, so each accepted connection gets its own
    // detached thread.
    server.new_task_queue = [] { return new ThreadPerConnection; };
    // A client that stops sending is dropped, so half-sent requests do not pile up.
    server.set_read_timeout(std::chrono::seconds(5));
    server.set_keep_alive_timeout(5);
    // Zero until bound. trusted reads it by reference, so checks use the port actually bound,
    // including one picked for port 0.
    int port = 0;
    // Only our own address may be named (no DNS rebinding), and a page of another origin may not call.
    auto trusted = [&](const httplib::Request& req) {
        const std::string host = req.get_header_value("Host");
        const std::string self = "127.0.0.1:" + std::to_string(port);
        if (host != self && host != "localhost:" + std::to_string(port)) return false;
        const std::string origin = req.get_header_value("Origin");
        return origin.empty() || origin == "http://" + host;
    };
    // text is inserted without escaping, so only constant texts without quotes or backslashes are
    // passed.
    auto refuse = [](httplib::Response& res, int status, const char* text) {
        res.status = status;
        res.set_content(std::string("{\"id\":null,\"ok\":false,\"error\":\"") + text + "\"}", "application/json");
    };

    server.Post("/api/invoke", [&](const httplib::Request& req, httplib::Response& res) {
        // The Host and Origin check runs first, then the token is compared with same_text.
        if (!trusted(req) || !same_text(req.get_header_value("X-Vorn-Token"), token)) {
            return refuse(res, 403, "harness: missing or wrong token");
        }
        // Uses the same envelope reader as line mode; an id in the body is parsed, but the answer
        // always carries null.
        Request request = read_request(req.body);
        if (!request.error.empty()) {
            res.status = 400;
            return res.set_content(Session::answer_line("null", {false, request.error}), "application/json");
        }
        // The promise is shared because the reply callback may run on another thread after call
        // returns; get blocks only this connection's thread.
        auto answer = std::make_shared<std::promise<CommandReply>>();
        auto answered = answer->get_future();
        commands.call(std::move(request.cmd), std::move(request.args_json),
                      [answer](CommandReply reply) { answer->set_value(std::move(reply)); });
        res.set_content(Session::answer_line("null", answered.get()), "application/json");
    });

    server.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
        // The token is read from the query string here because browser event streams cannot set
        // headers.
        if (!trusted(req) || !same_text(req.get_param_value("token"), token)) {
            return refuse(res, 403, "harness: missing or wrong token");
        }
        auto client = hub->join();
        res.set_header("Cache-Control", "no-store");
        // httplib calls the provider again and again: true keeps the stream open, false ends it.
        res.set_chunked_content_provider(
            "text/event-stream",
            [client](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(client->mutex);
                // Waits at most 15 seconds for frames or a close; on timeout it sends a comment
                // frame instead.
                client->ready.wait_for(lock, std::chrono::seconds(15),
                                       [&] { return client->closed || !client->frames.empty(); });
                if (client->closed) return false;
                if (client->frames.empty()) {
                    lock.unlock();
                    // 14 is the length of ": keep-alive\n\n".
                    return sink.write(": keep-alive\n\n", 14);  // lets a closed connection show itself
                }
                std::deque<std::string> frames;
                // Swapping out the whole queue lets the socket writes happen without the client
                // lock, so emit is never held up by a slow reader.
                frames.swap(client->frames);
                lock.unlock();
                for (const auto& frame : frames) {
                    if (!sink.write(frame.data(), frame.size())) return false;
                }
                return true;
            },
            [hub, client](bool) { hub->leave(client); });
    });

    // Registered after the /api routes; any other GET path gets a static file or the page.
    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        const fs::path file = resolve_static(root, req.path);
        std::string body;
        // A 404 is returned only when the resolved file cannot be opened, since every other miss
        // has already become index.html.
        if (!read_file(file, body)) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::move(body), content_type_of(file));
    });

    // bind_to_any_port returns the port it chose; a failed fixed bind becomes -1. A port of zero
    // or below means nothing is listening.
    port = options.port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "harness: cannot listen on 127.0.0.1:%d\n", options.port);
        return 2;
    }
    // Listening runs on its own thread so this thread can watch standard input. The URL is printed
    // only after binding, so a reader can connect at once.
    std::thread listener([&] { server.listen_after_bind(); });
    std::printf("VORN_HARNESS_URL http://127.0.0.1:%d/#token=%s\n", port, token.c_str());
    std::fflush(stdout);

    // Runs until standard input closes.
    std::string line;
    // Lines are read and discarded; only the end of input matters.
    while (std::getline(std::cin, line)) {
    }
    // Streams are closed first so their providers return false and their connection threads can
    // end. Then the server stops and the listener thread is joined.
    hub->close_all();
    server.stop();
    listener.join();
    std::fflush(stdout);
    std::fflush(stderr);
    // Background tasks are not waited for, as when the window closes.
    ::_exit(0);
}

}  // namespace vorn::harness
