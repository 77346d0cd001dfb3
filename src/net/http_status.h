#pragma once
// Standard reason phrases, for messages that show a status as "404 Not Found".
#include <string>
#include <string_view>

namespace vorn {

// The standard reason phrase of `status`, or an empty view when it has none.
std::string_view reason_phrase(int status);

// "404 Not Found"; a code without a standard phrase gives "599 <unknown status code>".
std::string status_text(int status);

}  // namespace vorn
