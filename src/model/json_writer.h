#pragma once
// Writes JSON text in the system's two layouts. Strings escape only the quotation mark, the reverse
// solidus and control characters; everything else, "/" and non-ASCII included, is written as UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn {

enum class JsonLayout {
    compact,  // no white space at all: command results, event payloads
    pretty,   // two-space indent, one member or element per line, no final line break: store files
};

class JsonWriter {
  public:
    JsonWriter(std::string& out, JsonLayout layout) : out_(out), pretty_(layout == JsonLayout::pretty) {}

    void begin_object();
    void key(std::string_view name);  // the member's value follows
    void end_object();
    void begin_array();
    void end_array();

    void string(std::string_view text);
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void null();
    // Generic values: object keys come out in ascending byte order (nlohmann's objects are sorted maps).
    void value(const nlohmann::json& value);

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent();

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    std::vector<bool> has_items_;  // one per open container
};

// Appends `text` as a JSON string literal. Invalid UTF-8 becomes U+FFFD so the output always reads back.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vorn
