#pragma once
// Internal to the record reader: a JSON document as a flat list of tokens, and a pull reader over it
// that raises faults naming where they happened. Document text is tokenised through nlohmann-json's
// SAX interface, which keeps every key as written (its value tree would merge a repeated key).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn::json_detail {

enum class TokenKind : std::uint8_t {
    null,
    boolean,
    integer,   // fits 64 bits: `negative` with `signed_value`, else `unsigned_value`
    floating,  // has a fraction or exponent, or is too large for 64 bits; `text` holds the literal
    string,
    key,
    begin_object,
    end_object,
    begin_array,
    end_array,
};

struct Token {
    TokenKind kind = TokenKind::null;
    bool boolean = false;
    bool negative = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double floating = 0;
    std::string text;
};

// The first fault of a read; caught at the public entry points and turned into an error text.
struct ReadFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Tokens of document text: exactly one JSON value with white space around it; a byte-order mark,
// anything after the value or malformed JSON is a fault.
std::vector<Token> tokenize_text(std::string_view text);

// Tokens of a value that is already parsed.
std::vector<Token> tokenize_value(const nlohmann::json& value);

class TokenReader {
  public:
    explicit TokenReader(std::vector<Token> tokens);

    const Token& peek() const { return tokens_[pos_]; }
    const Token& take() { return tokens_[pos_++]; }
    bool at_end() const { return pos_ >= tokens_.size(); }
    // Skips one whole value (scalar, array or object).
    void skip_value();

    // Where the reader is, for fault messages: object members, array elements and map entries.
    void push_key(std::string_view key);
    void push_index(std::size_t index);
    void push_map_key(std::string_view key);
    void pop() { path_.pop_back(); }

    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void type_fault(const Token& found, std::string_view expected) const;
    [[noreturn]] void value_fault(const Token& found, std::string_view expected) const;

    // Scalars by the strict rules: the token must be of exactly that kind.
    std::string read_string();
    bool read_boolean();
    // An integer written without fraction or exponent, from 0 to `max`.
    std::uint64_t read_unsigned(std::uint64_t max, std::string_view expected);

  private:
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<std::string> path_;
};

// Scope guard for one step of the reader's path.
class PathStep {
  public:
    PathStep(TokenReader& reader, std::string_view key) : reader_(reader) { reader.push_key(key); }
    PathStep(TokenReader& reader, std::size_t index) : reader_(reader) { reader.push_index(index); }
    struct MapKey {
        std::string_view key;
    };
    PathStep(TokenReader& reader, MapKey entry) : reader_(reader) { reader.push_map_key(entry.key); }
    ~PathStep() { reader_.pop(); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

  private:
    TokenReader& reader_;
};

// A generic value built from the tokens at the reader's position; a key repeated in one object is a fault.
nlohmann::json read_generic(TokenReader& reader);

}  // namespace vorn::json_detail
