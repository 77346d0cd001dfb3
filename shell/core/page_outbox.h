#pragma once
// Messages for the page (command answers and events), posted from any thread and delivered on the UI
// thread in the order they were posted.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class PageOutbox {
public:
    // Runs a task on the UI thread; must be callable from any thread.
    using Post = std::function<void(std::function<void()>)>;
    // Hands a batch of message texts (each one JSON document) to the page; called on the UI thread.
    using Deliver = std::function<void(std::vector<std::string>)>;

    explicit PageOutbox(Post post);
    PageOutbox(const PageOutbox&) = delete;
    PageOutbox& operator=(const PageOutbox&) = delete;

    void set_deliver(Deliver deliver);  // UI thread
    void push(std::string message);     // any thread; for the page shown now
    void flush();                       // UI thread; delivers everything queued so far

    // The page a message is meant for. A new document numbers its calls afresh, so an answer to a call of
    // the one before must never reach it: it is dropped, queued or not.
    std::uint64_t page() const;                            // any thread
    void push_to(std::uint64_t page, std::string message);  // any thread; dropped once `page` is gone
    void new_page();                                       // UI thread, when a new document loads

private:
    Post post_;
    Deliver deliver_;
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    std::uint64_t page_ = 0;
    bool scheduled_ = false;
};

// Escapes a text as a JSON string literal (quotes included); invalid UTF-8 is replaced.
std::string json_quote(std::string_view text);

}  // namespace vorn
