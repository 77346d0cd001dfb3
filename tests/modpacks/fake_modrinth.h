#pragma once
// A Modrinth service on the loopback fakes: projects, their version lists by address, and files.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "modpacks/modrinth_versions.h"
#include "net/digest.h"
#include "support/fake_services.h"
#include "support/harness_process.h"
#include "support/temp_home.h"

namespace vorn::test {

class FakeModrinth {
  public:
    explicit FakeModrinth(FakeServices& fake) : fake_(fake) {}

    void project(const std::string& id, nlohmann::json document) {
        fake_.on("GET", "/v2/project/" + id, FakeResponse::json(document.dump()));
    }
    // The list answered for this project's lookup with exactly these filters; other filters find nothing.
    void versions(const std::string& project, const std::string& game_version, const std::string& loader,
                  const nlohmann::json& list) {
        versions_answer(project, game_version, loader, FakeResponse::json(list.dump()));
    }
    void versions_answer(const std::string& project, const std::string& game_version,
                         const std::string& loader, FakeResponse response) {
        auto& answers = *version_answers_;
        answers[versions_target(project, game_version, loader)] = std::move(response);
        // Set up before any request is made, so the server threads only read the table.
        fake_.on_call("GET", "/v2/project/" + project + "/version",
                      [table = version_answers_](const RecordedRequest& request) {
                          auto it = table->find(request.target);
                          return it == table->end() ? FakeResponse::json(R"({"error":"not_found"})", 404)
                                                    : it->second;
                      });
    }
    std::string versions_target(const std::string& project, const std::string& game_version,
                                const std::string& loader) const {
        return modrinth_versions_url("/v2", project, game_version, loader);
    }
    // Serves `content` at /files/<name> and gives the file object a version lists.
    nlohmann::json file(const std::string& name, const std::string& content, bool primary = true) {
        fake_.on("GET", "/files/" + name, FakeResponse::bytes(content));
        return {{"filename", name},
                {"url", fake_.url("/files/" + name)},
                {"primary", primary},
                {"hashes",
                 {{"sha1", digest_hex(DigestKind::Sha1, content)},
                  {"sha512", digest_hex(DigestKind::Sha512, content)}}}};
    }
    static nlohmann::json version(const std::string& id, nlohmann::json files,
                                  nlohmann::json dependencies = nlohmann::json::array()) {
        return {{"id", id}, {"files", std::move(files)}, {"dependencies", std::move(dependencies)}};
    }
    static nlohmann::json required(const std::string& project) {
        return {{"project_id", project}, {"dependency_type", "required"}};
    }

  private:
    FakeServices& fake_;
    std::shared_ptr<std::map<std::string, FakeResponse>> version_answers_ =
        std::make_shared<std::map<std::string, FakeResponse>>();
};

// The harness with Modrinth pointed at the fake, and these further variables.
inline HarnessRun run_modrinth_harness(const testing::TempHome& home, const FakeServices& fake,
                                       const std::vector<std::string>& lines,
                                       const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    auto env = home.env();
    env.emplace_back("VORN_MODRINTH_URL", fake.url());
    env.emplace_back("NO_PROXY", "127.0.0.1,localhost,::1");
    env.insert(env.end(), extra.begin(), extra.end());
    return run_harness(VORN_BUILD_DIR "/vorn-harness", lines, env);
}

}  // namespace vorn::test
