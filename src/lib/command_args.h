#pragma once
// Taking a command's named arguments out of its JSON arguments object. The type rules are the record
// readers' (model/json_io.h), which every command shares:
//   std::string                 a JSON string (any content, also empty)
//   bool                        true or false
//   std::uint32_t / uint64_t    a JSON integer in range; fractions, exponents and negatives refused
//   std::vector<std::string>    an array of strings (also empty)
//   a record type               the record by its reader (object or array form)
//   std::optional<T>            the key may be missing or null (absent); anything else must be a T
// A required argument must be present and not null. Keys the command does not name are ignored.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "model/json_io.h"

namespace vorn {

class CommandArgs {
public:
    // `args` is the call's arguments object; anything else counts as an object without members.
    CommandArgs(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

    // The argument under `key`. The error names the key and the command and carries the reader's
    // message: "invalid args `major` for command `install_java_runtime`: ...".
    template <class T>
    Result<T> get(std::string_view key) const {
        auto read = read_json_arg<T>(args_, key);
        if (!read) return error("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + read.error());
        return std::move(read).value();
    }

    const std::string& command() const { return command_; }

private:
    std::string command_;
    const nlohmann::json& args_;
};

}  // namespace vorn
