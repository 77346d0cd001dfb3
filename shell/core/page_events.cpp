/*
 * Keeps a count of page subscriptions per event name under a mutex, and turns emitted events into
 * event messages for the outbox, but only for names with at least one subscription.
 */
#include "shell/core/page_events.h"

namespace vorn {

void PageEvents::emit(std::string_view event, std::string payload_json) {
    if (!listened(event)) return;
    std::string message = R"({"kind":"event","event":)";
    message += json_quote(event);
    message += R"(,"payload":)";
    message += payload_json.empty() ? "null" : payload_json;
    message += '}';
    outbox_.push(std::move(message));
}

void PageEvents::listen(std::string_view event) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(event);
    if (it == listeners_.end()) it = listeners_.emplace(std::string(event), 0).first;
    ++it->second;
}

void PageEvents::unlisten(std::string_view event) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(event);
    // Two listens and one unlisten leave the name subscribed; an unlisten of a name never listened
    // to does nothing.
    if (it != listeners_.end() && --it->second <= 0) listeners_.erase(it);
}

void PageEvents::reset() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
}

bool PageEvents::listened(std::string_view event) const {
    std::lock_guard lock(mutex_);
    return listeners_.find(event) != listeners_.end();
}

}  // namespace vorn
