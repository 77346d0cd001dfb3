#pragma once
// Native events on their way to the page. Only events the page listens to are queued; the page cannot
// emit events of its own.
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/event_sink.h"
#include "shell/core/page_outbox.h"

namespace vorn {

class PageEvents final : public EventSink {
public:
    explicit PageEvents(PageOutbox& outbox) : outbox_(outbox) {}

    // Any thread.
    void emit(std::string_view event, std::string payload_json) override;

    // UI thread: the page's subscriptions, counted per event name; reset when a new page loads.
    void listen(std::string_view event);
    void unlisten(std::string_view event);
    void reset();
    bool listened(std::string_view event) const;

private:
    PageOutbox& outbox_;
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> listeners_;
};

}  // namespace vorn
