#pragma once
// Reading and writing typed values as JSON. T may be a record (declared in json_record.h), std::string,
// bool, std::uint32_t, std::uint64_t, std::optional<X>, std::vector<X>, std::map<std::string, X> or
// nlohmann::json.
//
//   Result<std::vector<Instance>> list = read_json_text<std::vector<Instance>>(file_text);  // a store file
//   Result<LauncherSettings> s = read_json_value<LauncherSettings>(args["newSettings"]);  // an argument
//   std::string body = to_compact_json(view);  // a command result or event payload
//   std::string file = to_pretty_json(list);   // a store file
//
// Reading is strict: a record comes as an object or as an array in field order; a known key given twice,
// a missing required field, null where the field is not optional, a number with a fraction or exponent
// or out of range, a byte-order mark or text after the document reject the whole input. The error text
// names where the fault is ("[2].capes[0]: missing field `active`").
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "model/json_record.h"
#include "model/json_tokens.h"
#include "model/json_writer.h"

namespace vorn {

// How one C++ type is read and written. Specialised below for every supported type.
template <class T>
struct JsonCodec;

template <>
struct JsonCodec<std::string> {
    static std::string read(json_detail::TokenReader& r) { return r.read_string(); }
    static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct JsonCodec<bool> {
    static bool read(json_detail::TokenReader& r) { return r.read_boolean(); }
    static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

template <>
struct JsonCodec<std::uint32_t> {
    static constexpr std::string_view expected = "an unsigned 32-bit integer";
    static std::uint32_t read(json_detail::TokenReader& r) {
        return static_cast<std::uint32_t>(r.read_unsigned(UINT32_MAX, expected));
    }
    static void write(JsonWriter& w, std::uint32_t v) { w.unsigned_integer(v); }
};

template <>
struct JsonCodec<std::uint64_t> {
    static constexpr std::string_view expected = "an unsigned 64-bit integer";
    static std::uint64_t read(json_detail::TokenReader& r) { return r.read_unsigned(UINT64_MAX, expected); }
    static void write(JsonWriter& w, std::uint64_t v) { w.unsigned_integer(v); }
};

template <>
struct JsonCodec<nlohmann::json> {
    static nlohmann::json read(json_detail::TokenReader& r) { return json_detail::read_generic(r); }
    static void write(JsonWriter& w, const nlohmann::json& v) { w.value(v); }
};

template <class X>
struct JsonCodec<std::optional<X>> {
    static std::optional<X> read(json_detail::TokenReader& r) {
        if (r.peek().kind == json_detail::TokenKind::null) {
            r.take();
            return std::nullopt;
        }
        return JsonCodec<X>::read(r);
    }
    static void write(JsonWriter& w, const std::optional<X>& v) {
        if (v) {
            JsonCodec<X>::write(w, *v);
        } else {
            w.null();
        }
    }
};

template <class X>
struct JsonCodec<std::vector<X>> {
    static constexpr std::string_view expected = "an array";
    static std::vector<X> read(json_detail::TokenReader& r) {
        const auto& open = r.take();
        if (open.kind != json_detail::TokenKind::begin_array) r.type_fault(open, expected);
        std::vector<X> out;
        while (r.peek().kind != json_detail::TokenKind::end_array) {
            json_detail::PathStep step(r, out.size());
            out.push_back(JsonCodec<X>::read(r));
        }
        r.take();
        return out;
    }
    static void write(JsonWriter& w, const std::vector<X>& v) {
        w.begin_array();
        for (const auto& element : v) JsonCodec<X>::write(w, element);
        w.end_array();
    }
};

// A map from names to values: a JSON object only; of two equal names the later one counts.
template <class X>
struct JsonCodec<std::map<std::string, X>> {
    static constexpr std::string_view expected = "an object";
    static std::map<std::string, X> read(json_detail::TokenReader& r) {
        const auto& open = r.take();
        if (open.kind != json_detail::TokenKind::begin_object) r.type_fault(open, expected);
        std::map<std::string, X> out;
        while (r.peek().kind != json_detail::TokenKind::end_object) {
            std::string name = r.take().text;
            json_detail::PathStep step(r, json_detail::PathStep::MapKey{name});
            X value = JsonCodec<X>::read(r);
            out.insert_or_assign(std::move(name), std::move(value));
        }
        r.take();
        return out;
    }
    static void write(JsonWriter& w, const std::map<std::string, X>& v) {
        w.begin_object();
        for (const auto& [name, value] : v) {
            w.key(name);
            JsonCodec<X>::write(w, value);
        }
        w.end_object();
    }
};

namespace json_detail {

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(JsonRecord<T>::fields)>>;

template <class T, class F>
constexpr void for_each_field(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, JsonRecord<T>::fields);
}

// Calls `f` with the field descriptor at runtime position `index`.
template <class T, class F>
void with_field(std::size_t index, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((index == I ? (f(std::get<I>(JsonRecord<T>::fields)), 0) : 0), ...);
    }
    (std::make_index_sequence<field_count<T>>{});
}

template <class T>
constexpr auto field_keys() {
    std::array<std::string_view, field_count<T>> keys{};
    std::size_t i = 0;
    for_each_field<T>([&](const auto& field) { keys[i++] = field.key; });
    return keys;
}

template <class T>
constexpr auto field_readings() {
    std::array<FieldReading, field_count<T>> readings{};
    std::size_t i = 0;
    for_each_field<T>([&](const auto& field) { readings[i++] = field.reading; });
    return readings;
}

}  // namespace json_detail

template <JsonRecordType T>
struct JsonCodec<T> {
    static constexpr std::size_t count = json_detail::field_count<T>;
    static constexpr auto keys = json_detail::field_keys<T>();
    static constexpr auto readings = json_detail::field_readings<T>();

    static std::string expected() { return "struct " + std::string(JsonRecord<T>::name); }
    static std::string expected_length() {
        return expected() + " with " + std::to_string(count) + " elements";
    }

    static T read(json_detail::TokenReader& r) {
        using json_detail::TokenKind;
        const auto& open = r.take();
        if (open.kind == TokenKind::begin_object) return read_object(r);
        if (open.kind == TokenKind::begin_array) return read_array(r);
        r.type_fault(open, expected());
    }

    static void write(JsonWriter& w, const T& v) {
        w.begin_object();
        json_detail::for_each_field<T>([&](const auto& field) {
            w.key(field.key);
            write_member(w, v.*(field.member));
        });
        w.end_object();
    }

  private:
    template <class M>
    static void write_member(JsonWriter& w, const M& m) {
        JsonCodec<M>::write(w, m);
    }

    static void read_field(json_detail::TokenReader& r, T& out, std::size_t index) {
        json_detail::with_field<T>(index, [&](const auto& field) {
            using M = std::remove_cvref_t<decltype(out.*(field.member))>;
            json_detail::PathStep step(r, field.key);
            out.*(field.member) = JsonCodec<M>::read(r);
        });
    }

    static T read_object(json_detail::TokenReader& r) {
        using json_detail::TokenKind;
        T out{};
        std::array<bool, count> seen{};
        while (r.peek().kind != TokenKind::end_object) {
            const std::string& key = r.take().text;
            std::size_t index = 0;
            while (index < count && keys[index] != key) ++index;
            if (index == count) {
                r.skip_value();
                continue;
            }
            if (seen[index]) r.fail("duplicate field `" + key + "`");
            seen[index] = true;
            read_field(r, out, index);
        }
        r.take();
        for (std::size_t i = 0; i < count; ++i) {
            if (!seen[i] && readings[i] == FieldReading::required) {
                r.fail("missing field `" + std::string(keys[i]) + "`");
            }
        }
        return out;
    }

    static T read_array(json_detail::TokenReader& r) {
        using json_detail::TokenKind;
        T out{};
        std::size_t index = 0;
        while (r.peek().kind != TokenKind::end_array) {
            if (index == count) {
                r.fail("invalid length: more than " + std::to_string(count) + " elements, expected " +
                       expected_length());
            }
            read_field(r, out, index);
            ++index;
        }
        r.take();
        for (; index < count; ++index) {
            if (readings[index] != FieldReading::defaulted) {
                r.fail("invalid length " + std::to_string(index) + ", expected " + expected_length());
            }
        }
        return out;
    }
};

namespace json_detail {

template <class T>
Result<T> read_tokens(std::vector<Token> tokens) {
    try {
        TokenReader reader(std::move(tokens));
        return JsonCodec<T>::read(reader);
    } catch (const ReadFault& fault) {
        return error(fault.what());
    }
}

}  // namespace json_detail

// Reads document text (a store file, the update feed): exactly one JSON value, white space around it.
template <class T>
Result<T> read_json_text(std::string_view text) {
    std::vector<json_detail::Token> tokens;
    try {
        tokens = json_detail::tokenize_text(text);
    } catch (const json_detail::ReadFault& fault) {
        return error(fault.what());
    }
    return json_detail::read_tokens<T>(std::move(tokens));
}

// Reads an already parsed value (a command argument). Such a value holds each key once.
template <class T>
Result<T> read_json_value(const nlohmann::json& value) {
    return json_detail::read_tokens<T>(json_detail::tokenize_value(value));
}

// Reads the member `key` of a command's arguments object. A missing member counts as null, so an
// optional T gives none and any other T fails.
template <class T>
Result<T> read_json_arg(const nlohmann::json& args, std::string_view key) {
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end()) return read_json_value<T>(*it);
    }
    if constexpr (is_std_optional<T>) {
        return T{};
    } else {
        return error("missing required key " + std::string(key));
    }
}

// The JSON parser's account of malformed text, as it may be shown: without the library's tag
// ("[json.exception.parse_error.101] ") and without the text it read last, which can be a secret or
// anything at all: "parse error at line 1, column 1: syntax error while parsing value - invalid literal".
std::string json_parse_fault(std::string_view parser_text);

// Parses text into a generic value by the same strict rules: no byte-order mark, nothing after the
// value, and no key twice in any object (the plain parser would keep the last one silently).
Result<nlohmann::json> parse_json_strict(std::string_view text);

template <class T>
void append_json(std::string& out, const T& value, JsonLayout layout = JsonLayout::compact) {
    JsonWriter writer(out, layout);
    JsonCodec<T>::write(writer, value);
}

// Command results and event payloads.
template <class T>
std::string to_compact_json(const T& value) {
    std::string out;
    append_json(out, value, JsonLayout::compact);
    return out;
}

// Store files: two-space indent, no final line break.
template <class T>
std::string to_pretty_json(const T& value) {
    std::string out;
    append_json(out, value, JsonLayout::pretty);
    return out;
}

}  // namespace vorn
