#pragma once
// Where long operations report progress. The shell forwards events to the page; tests record them.
#include <string>
#include <string_view>

namespace vorn {

class EventSink {
public:
    virtual ~EventSink() = default;
    // `payload_json` is the payload's compact JSON text, already in its record's key order.
    // Emitting may happen from any thread; a failed emit is the sink's own business and is ignored.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// Drops every event.
class NullEventSink final : public EventSink {
public:
    void emit(std::string_view, std::string) override {}
};

}  // namespace vorn
