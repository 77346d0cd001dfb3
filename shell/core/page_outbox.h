#pragma once
// Messages for the page (command answers and events), posted from any thread and delivered on the UI
// thread in the order they were posted.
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
    void push(std::string message);     // any thread
    void flush();                       // UI thread; delivers everything queued so far

private:
    Post post_;
    Deliver deliver_;
    std::mutex mutex_;
    std::deque<std::string> queue_;
    bool scheduled_ = false;
};

// Escapes a text as a JSON string literal (quotes included); invalid UTF-8 is replaced.
std::string json_quote(std::string_view text);

}  // namespace vorn
