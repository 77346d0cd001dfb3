#pragma once
// The one rule that turns a user's or a document's name into a name safe as one folder.
#include <string>
#include <string_view>

namespace vorn {

// Every character other than an ASCII letter or digit, space, "-", "." or "_" becomes one "_"
// (per character, however many bytes it takes); then spaces are trimmed at both ends and trailing
// dots removed. The result may be empty; callers pick their own fallback ("instance").
std::string sanitize_folder_name(std::string_view name);

}  // namespace vorn
