#pragma once
// The game versions of the version manifest service and the loader versions of the Fabric and Quilt
// metadata services. Nothing is cached: every call asks the service again.
#include <string>
#include <vector>

#include "net/http_client.h"
#include "base/result.h"
#include "net/service_endpoints.h"
#include "model/catalogue.h"

namespace vorn {

// Every well-formed entry of the manifest, in its order.
Result<std::vector<GameVersionEntry>> fetch_version_manifest(const HttpClient& client,
                                                             const ServiceEndpoints& endpoints);

// Up to 25 loader versions in the service's order; an empty list for a loader other than exactly
// "fabric" or "quilt" (no request is made) and for an answer that is not a JSON array.
Result<std::vector<std::string>> fetch_loader_versions(const HttpClient& client,
                                                       const ServiceEndpoints& endpoints,
                                                       const std::string& loader,
                                                       const std::string& mc_version);

}  // namespace vorn
