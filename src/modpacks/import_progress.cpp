/*
 * Packs one import step's job id, source, stage, percent and detail into an ImportProgressPayload
 * and emits it as compact JSON under "import-progress" on the app's event channel.
 */
#include "modpacks/import_progress.h"

#include "lib/app_state.h"
#include "model/event_payloads.h"
#include "model/json_io.h"

namespace vorn {

void emit_import_progress(AppState& state, const std::string& job_id, std::string_view source,
                          std::string_view stage, std::uint32_t progress, std::string_view detail) {
    ImportProgressPayload payload{job_id, std::string(source), std::string(stage), progress,
                                  std::string(detail)};
    state.events().emit("import-progress", to_compact_json(payload));
}

}  // namespace vorn
