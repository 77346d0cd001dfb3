#pragma once
// What the sign-in steps need from the application: the shared HTTP client, the service origins, and
// the injected clock, UUID source and secret protector. No lock of the application state is reached
// through it.
#include "net/http_client.h"
#include "net/service_endpoints.h"
#include "platform/clock.h"
#include "platform/secret_protector.h"
#include "platform/uuid_source.h"

namespace vorn {
struct AppState;
}

namespace vorn::auth {

struct SignInContext {
    const HttpClient& http;
    const ServiceEndpoints& endpoints;
    const Clock& clock;
    UuidSource& uuids;
    const SecretProtector& protector;
};

SignInContext sign_in_context(AppState& state);

}  // namespace vorn::auth
