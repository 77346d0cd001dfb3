#include "lib/list_orders.h"

namespace vorn {

std::optional<std::string> json_string_or_none(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

}  // namespace vorn
