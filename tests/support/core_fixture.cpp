/*
 * Builds a started core for tests. The fixture's shared fakes go into a fresh Platform, the
 * optional hooks run around that step, and a failed start-up becomes an exception.
 */
#include "support/core_fixture.h"

#include <stdexcept>

namespace vorn::testing {

CoreFixture::CoreFixture(const std::function<void(const TempHome&)>& prepare,
                         const std::function<void(Platform&)>& adjust)
    : clock(std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{12})),
      uuids(std::make_shared<CountingUuidSource>()),
      opener(std::make_shared<RecordingOpener>()),
      events(std::make_shared<RecordingEventSink>()) {
    // `prepare` runs before the platform is built, so any files it puts under the home are already
    // there when start-up reads them.
    if (prepare) prepare(home);
    Platform platform;
    platform.clock = clock;
    platform.uuids = uuids;
    platform.folders = home.folders();
    platform.opener = opener;
    platform.events = events;
    platform.endpoints = std::make_shared<const ServiceEndpoints>();
    platform.java_places = JavaSearchPlaces{};  // never this machine's runtimes
    // `adjust` runs after every default above is set, so whatever it changes wins over those
    // defaults.
    if (adjust) adjust(platform);
    auto started = start_core(std::move(platform));
    if (!started) throw std::runtime_error("start-up failed: " + started.error());
    core = std::move(started).value();
}

}  // namespace vorn::testing
