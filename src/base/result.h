#pragma once
// A command body's outcome: a value, or a message addressed to the user.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorn {

// Marks an error text so that Result<std::string> stays unambiguous.
struct Error {
    std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error e) : data_(std::in_place_index<1>, std::move(e.message)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(data_); }

private:
    std::variant<T, std::string> data_;
};

// A result that carries no value.
struct Unit {
    bool operator==(const Unit&) const = default;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace vorn
