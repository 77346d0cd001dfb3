#pragma once
// How a record declares its JSON form: its name and its fields in declared order, each with its key,
// its member and its reading. Reading and writing (json_io.h) follow the declaration; nothing else
// needs writing per record.
//
//   template <>
//   struct JsonRecord<ServerEntry> {
//       static constexpr std::string_view name = "ServerEntry";
//       static constexpr auto fields = std::make_tuple(
//           required_field("id", &ServerEntry::id),
//           defaulted_field("tags", &ServerEntry::tags));
//   };
//
// Defaults are the member initialisers of the record: an absent defaulted field keeps the value of a
// default-constructed record.
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace vorn {

enum class FieldReading : unsigned char {
    required,   // must be present; absent is a missing-field fault
    defaulted,  // absent keeps the default; null is a fault unless the member is itself std::optional
    optional,   // member is std::optional; absent or null holds none; an array form must still reach it
};

template <class Record, class Member>
struct FieldSpec {
    std::string_view key;
    Member Record::*member;
    FieldReading reading;
};

template <class T>
inline constexpr bool is_std_optional = false;
template <class T>
inline constexpr bool is_std_optional<std::optional<T>> = true;

template <class Record, class Member>
constexpr FieldSpec<Record, Member> required_field(std::string_view key, Member Record::*member) {
    return {key, member, FieldReading::required};
}

template <class Record, class Member>
constexpr FieldSpec<Record, Member> defaulted_field(std::string_view key, Member Record::*member) {
    return {key, member, FieldReading::defaulted};
}

template <class Record, class Member>
constexpr FieldSpec<Record, Member> optional_field(std::string_view key, Member Record::*member) {
    static_assert(is_std_optional<Member>, "an optional field must be a std::optional member");
    return {key, member, FieldReading::optional};
}

// For records that are only ever written (command results, event payloads).
template <class Record, class Member>
constexpr FieldSpec<Record, Member> field(std::string_view key, Member Record::*member) {
    return required_field(key, member);
}

// Specialised once per record type next to the record.
template <class T>
struct JsonRecord;

template <class T>
concept JsonRecordType = requires {
    { JsonRecord<T>::name } -> std::convertible_to<std::string_view>;
    JsonRecord<T>::fields;
};

}  // namespace vorn
