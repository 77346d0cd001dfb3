#pragma once
// Reads a harness request, {"id": ID, "cmd": "NAME", "args": {...}}, without merging or re-nesting
// anything: `args` reaches the dispatcher as the same JSON text the window's bridge would hand it,
// so a repeated key or a deep value meets the dispatcher's own strict reader.
#include <string>
#include <string_view>

namespace vorn::harness {

struct Request {
    std::string id_json = "null";  // the id as JSON text, for the answer line
    std::string cmd;
    std::string args_json = "{}";
    std::string error;  // set when the request itself is malformed
};

Request read_request(std::string_view text);

}  // namespace vorn::harness
