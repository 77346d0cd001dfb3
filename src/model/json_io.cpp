#include "model/json_io.h"

namespace vorn {

Result<nlohmann::json> parse_json_strict(std::string_view text) {
    return read_json_text<nlohmann::json>(text);
}

}  // namespace vorn
