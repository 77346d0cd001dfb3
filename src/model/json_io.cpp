#include "model/json_io.h"

namespace vorn {

std::string json_parse_fault(std::string_view what) {
    // Removes the library tag from parser messages. The tag is dropped only when the text starts
    // with '[' and contains "] "; otherwise it stays.
    if (auto close = what.find("] "); !what.empty() && what.front() == '[' && close != std::string_view::npos) {
        what.remove_prefix(close + 2);
    }
    if (auto quote = what.find("; last read:"); quote != std::string_view::npos) what = what.substr(0, quote);
    return std::string(what);
}

Result<nlohmann::json> parse_json_strict(std::string_view text) {
    return read_json_text<nlohmann::json>(text);
}

}  // namespace vorn
