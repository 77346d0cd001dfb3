#pragma once
// The "import-progress" event every import job reports through.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

struct AppState;

// Emits "import-progress" with an ImportProgressPayload; a failed emit is ignored.
void emit_import_progress(AppState& state, const std::string& job_id, std::string_view source,
                          std::string_view stage, std::uint32_t progress, std::string_view detail);

}  // namespace vorn
