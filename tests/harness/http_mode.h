#pragma once
// The harness's loopback HTTP mode, for browser tests of the front end:
//
//   vorn-harness --http --static ui/dist [--port N]
//
// serves the built front end from the static folder, takes commands as POST /api/invoke
// ({"cmd": NAME, "args": {...}} -> {"id":null,"ok":...}) and sends events as server-sent events from
// GET /api/events. Every /api request must carry the random token printed at start-up
// ("VORN_HARNESS_URL http://127.0.0.1:PORT/#token=TOKEN"): in the X-Vorn-Token header, or for the
// event stream (EventSource cannot set headers) in its "token" query value. It listens on 127.0.0.1
// only and ends when its standard input closes.
#include <optional>
#include <string>

namespace vorn::harness {

struct HttpOptions {
    std::string static_dir;
    int port = 0;  // 0: any free port
};

// The options when the arguments ask for the HTTP mode; an error text when they are malformed.
std::optional<HttpOptions> parse_http_options(int argc, char** argv, std::string& error);

// Runs the mode until standard input closes; returns the process exit code.
int run_http_mode(const HttpOptions& options);

}  // namespace vorn::harness
