/*
 * Validates path text sent by the page and quotes it in error messages with NULs made visible.
 */
#include "lib/page_paths.h"

#include "base/utf8.h"

namespace vorn {

std::string page_path_for_message(std::string_view text) {
    std::string shown;
    for (char c : text) {
        // Escaped before the lossy UTF-8 pass and the clip to 512.
        if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return clip_for_message(utf8_lossy(shown), 512);
}

Result<std::filesystem::path> read_page_path(std::string_view what, std::string_view text, PagePath rule) {
    const std::string subject = "The path of the " + std::string(what);
    // A typed path skips this and the slash check, so empty typed text gives an empty path.
    if (rule == PagePath::chosen && text.empty()) return error("No " + std::string(what) + " was chosen.");
    if (text.find('\0') != std::string_view::npos) {
        return error(subject + " holds a NUL character, which no file name can hold: " + page_path_for_message(text));
    }
    if (rule == PagePath::chosen && !text.starts_with('/')) {
        return error(subject + " must be a full path starting with \"/\": " + page_path_for_message(text));
    }
    return std::filesystem::path(std::string(text));
}

}  // namespace vorn
