/*
 * Turns plain strings into brotli-compressed asset tables, and gives recording implementations of
 * CommandHandler, ShellHost and UrlOpener that keep every call in public members for later
 * assertions. RecordingCommands answers through a replaceable `answer` function. With
 * `hold_replies` set, it instead parks each ReplyFn in `held` so a test can reply later, and
 * `calls` and `held` are filled under `mutex`. RecordingHost answers file dialogs at once with
 * `dialog_answer` unless `hold_dialog` is set, in which case the hook receives the completion.
 */
#pragma once
// Small fixtures shared by the shell's tests: a compressed asset table and recording stand-ins for the
// dispatcher, the window and the system opener.
#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command_handler.h"
#include "shell/core/assets.h"
#include "shell/core/shell_host.h"

namespace vorn::testing_shell {

inline std::vector<std::uint8_t> brotli(const std::string& text) {
    // The buffer is sized to the encoder's worst case plus slack, and `size` goes in as the
    // capacity and comes back as the number of bytes written, so the resize trims the output to
    // the real length.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// Owns the compressed bytes and a sorted table over them.
class AssetFixture {
public:
    // Pairs are sorted by key, then by content, before compression, so the table is in key order
    // whatever order the list was written in; duplicate keys stay as separate entries.
    AssetFixture(std::initializer_list<std::pair<std::string, std::string>> list) {
        std::vector<std::pair<std::string, std::string>> files(list);
        std::sort(files.begin(), files.end());
        for (auto& [key, content] : files) {
            keys_.push_back(key);
            data_.push_back(brotli(content));
        }
        // Deque push_back keeps references to existing elements valid, and the table is filled
        // only after every entry is stored, so each table entry is made from elements that no
        // longer move.
        for (std::size_t i = 0; i < keys_.size(); ++i) table_.push_back({keys_[i], data_[i]});
    }
    AssetTable table() const { return table_; }

private:
    std::deque<std::string> keys_;
    std::deque<std::vector<std::uint8_t>> data_;
    std::vector<EmbeddedAsset> table_;
};

struct RecordedCall {
    std::string name;
    std::string args;
};

class RecordingCommands final : public CommandHandler {
public:
    // Only names in this list count as commands; a test can add to it or replace it.
    std::vector<std::string> known{"get_bootstrap", "create_offline"};
    // The default reply is a success whose payload is the JSON text null, for every call.
    std::function<CommandReply(const RecordedCall&)> answer = [](const RecordedCall&) {
        return CommandReply{true, "null"};
    };

    bool has_command(std::string_view name) const override {
        return std::find(known.begin(), known.end(), name) != known.end();
    }
    void call(std::string name, std::string args_json, ReplyFn reply) override {
        // The call is recorded under the lock before any reply is sent, so a test that sees a
        // reply also finds its call in `calls`.
        RecordedCall recorded{std::move(name), std::move(args_json)};
        {
            std::lock_guard lock(mutex);
            calls.push_back(recorded);
            if (hold_replies) {
                held.push_back(std::move(reply));
                return;
            }
        }
        // The reply runs outside the lock, so an `answer` or reply that calls back into this
        // object does not block on `mutex`.
        reply(answer(recorded));
    }

    std::mutex mutex;
    std::vector<RecordedCall> calls;
    bool hold_replies = false;   // keep the replies in `held`, as a long-running command would
    std::vector<ReplyFn> held;
};

class RecordingHost final : public ShellHost {
public:
    void minimize() override { actions.push_back("minimize"); }
    void toggle_maximize() override { actions.push_back("toggle_maximize"); }
    void close() override { actions.push_back("close"); }
    void start_dragging() override { actions.push_back("start_dragging"); }
    void show_file_dialog(const FileDialogRequest& request, std::function<void(nlohmann::json)> done) override {
        dialogs.push_back(request);
        // The request is recorded in either case; a held dialog gets its answer only when the test
        // calls the completion the hook received.
        if (hold_dialog) {
            hold_dialog(std::move(done));  // the user has not answered yet
        } else {
            done(dialog_answer);
        }
    }

    using DialogHook = std::function<void(std::function<void(nlohmann::json)>)>;
    DialogHook hold_dialog;

    std::vector<std::string> actions;
    std::vector<FileDialogRequest> dialogs;
    // This is what every dialog that is not held answers; it is null unless a test sets it.
    nlohmann::json dialog_answer = nullptr;
};

class RecordingOpener final : public UrlOpener {
public:
    // Records each URL in call order and always reports success.
    Status open_url(const std::string& url) override {
        opened.push_back(url);
        return ok_status();
    }
    std::vector<std::string> opened;
};

}  // namespace vorn::testing_shell
