#pragma once
// How a command's result value becomes the compact JSON its caller receives: records in their
// compact form (model/json_io.h), Unit as null.
#include <string>

#include "base/result.h"
#include "model/json_io.h"

namespace vorn {

template <class T>
std::string to_reply_json(const T& value) {
    if constexpr (std::is_same_v<T, Unit>) {
        return "null";
    } else {
        return to_compact_json(value);
    }
}

}  // namespace vorn
