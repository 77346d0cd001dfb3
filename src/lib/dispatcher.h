#pragma once
// The command dispatcher: matches a call's name byte for byte among the registered commands, runs the
// command as a task on the worker pool, takes its arguments in declared order with the type rules of
// command_args.h and answers with the compact JSON of its result or with its error text.
//
// Commands are plain functions `Result<R>(AppState&, Args...)`. Each subsystem registers its own from
// its own source file, e.g.
//
//   void register_server_commands(Dispatcher& d) {
//       d.add("add_server", {"name", "address", "description"}, &add_server);
//   }
//
// and adds one line to register_all_commands (command_registry.cpp).
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command_args.h"
#include "lib/command_handler.h"
#include "lib/json_reply.h"
#include "base/result.h"

namespace vorn {

struct AppState;
class WorkerPool;

// A command as the dispatcher keeps it: arguments in, compact JSON or an error text out.
using CommandBody = std::function<Result<std::string>(AppState&, const CommandArgs&)>;

namespace detail {

template <class T>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
    using type = T;
};

template <class F>
struct CommandSignature : CommandSignature<decltype(&F::operator())> {};
template <class R, class... A>
struct CommandSignature<R (*)(AppState&, A...)> {
    using result = R;
    using args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct CommandSignature<R(AppState&, A...)> : CommandSignature<R (*)(AppState&, A...)> {};
template <class C, class R, class... A>
struct CommandSignature<R (C::*)(AppState&, A...) const> : CommandSignature<R (*)(AppState&, A...)> {};
template <class C, class R, class... A>
struct CommandSignature<R (C::*)(AppState&, A...)> : CommandSignature<R (*)(AppState&, A...)> {};

template <class Fn, class Args, std::size_t... I>
Result<std::string> run_typed(Fn& fn, AppState& state, const CommandArgs& args,
                              const std::array<std::string, sizeof...(I)>& keys, std::index_sequence<I...>) {
    using Sig = CommandSignature<std::decay_t<Fn>>;
    using Value = typename ResultValue<typename Sig::result>::type;
    std::tuple<std::optional<std::tuple_element_t<I, Args>>...> values;
    std::optional<std::string> failure;
    // Arguments are taken in the order they are declared; the first fault stops the call.
    (
        [&] {
            if (failure) return;
            auto read = args.template get<std::tuple_element_t<I, Args>>(keys[I]);
            if (read) {
                std::get<I>(values).emplace(std::move(read).value());
            } else {
                failure = read.error();
            }
        }(),
        ...);
    if (failure) return error(std::move(*failure));
    Result<Value> result = fn(state, std::move(*std::get<I>(values))...);
    if (!result) return error(result.error());
    return to_reply_json(result.value());
}

}  // namespace detail

class Dispatcher final : public CommandHandler {
public:
    Dispatcher(std::shared_ptr<AppState> state, std::shared_ptr<WorkerPool> pool);

    // Registers a command whose parameters after AppState are read from `keys`, in order.
    template <class Fn, std::size_t N>
    void add(std::string name, const char* const (&keys)[N], Fn fn) {
        add_typed<N>(std::move(name), to_array(keys, std::make_index_sequence<N>{}), std::move(fn));
    }
    // Registers a command without arguments.
    template <class Fn>
    void add(std::string name, Fn fn) {
        add_typed<0>(std::move(name), {}, std::move(fn));
    }
    // Registers a command that reads its arguments itself.
    void add_raw(std::string name, CommandBody body);

    bool has_command(std::string_view name) const override;
    void call(std::string name, std::string args_json, ReplyFn reply) override;

    // Runs a command on the calling thread; for tests and tools.
    CommandReply call_now(const std::string& name, const std::string& args_json);
    // Blocks until every task started so far has answered.
    void wait_idle();

    std::vector<std::string> command_names() const;
    AppState& state() { return *state_; }

private:
    template <std::size_t N, std::size_t... I>
    static std::array<std::string, N> to_array(const char* const (&keys)[N], std::index_sequence<I...>) {
        return {std::string(keys[I])...};
    }

    template <std::size_t N, class Fn>
    void add_typed(std::string name, std::array<std::string, N> keys, Fn fn) {
        using Sig = detail::CommandSignature<std::decay_t<Fn>>;
        using Args = typename Sig::args;
        static_assert(std::tuple_size_v<Args> == N, "one key per command parameter after AppState");
        add_raw(std::move(name), [fn = std::move(fn), keys = std::move(keys)](AppState& state, const CommandArgs& args) mutable {
            return detail::run_typed<Fn, Args>(fn, state, args, keys, std::make_index_sequence<N>{});
        });
    }

    const CommandBody* find(std::string_view name) const;
    CommandReply run(const std::string& name, const CommandBody& body, const std::string& args_json);

    std::shared_ptr<AppState> state_;
    std::shared_ptr<WorkerPool> pool_;
    std::unordered_map<std::string, CommandBody> commands_;
};

// Command names are 10 to 25 bytes long; anything else is not looked up at all.
inline constexpr std::size_t kShortestCommandName = 10;
inline constexpr std::size_t kLongestCommandName = 25;

}  // namespace vorn
