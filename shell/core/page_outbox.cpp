#include "shell/core/page_outbox.h"

#include <nlohmann/json.hpp>

namespace vorn {

PageOutbox::PageOutbox(Post post) : post_(std::move(post)) {}

void PageOutbox::set_deliver(Deliver deliver) { deliver_ = std::move(deliver); }

void PageOutbox::push(std::string message) { push_to(page(), std::move(message)); }

std::uint64_t PageOutbox::page() const {
    std::lock_guard lock(mutex_);
    return page_;
}

void PageOutbox::new_page() {
    std::lock_guard lock(mutex_);
    ++page_;
    queue_.clear();
}

void PageOutbox::push_to(std::uint64_t page, std::string message) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (page != page_) return;
        queue_.push_back(std::move(message));
        schedule = !scheduled_;
        scheduled_ = true;
    }
    // One pending flush at a time; it takes everything queued up to the moment it runs, so the
    // order of posting is the order of delivery.
    if (schedule) post_([this] { flush(); });
}

void PageOutbox::flush() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        scheduled_ = false;
    }
    if (!batch.empty() && deliver_) deliver_(std::move(batch));
}

std::string json_quote(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn
