#pragma once
// Zip archives built in memory for tests (natives archives, client archives).
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

// The bytes of a zip holding these entries (name, content) in this order; names are taken as given.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vorn::test
