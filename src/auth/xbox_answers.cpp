/*
 * Builds the JSON bodies for the Xbox Live user authentication, XSTS authorization and
 * game-services login, and reads their answers and the profile into plain structs without sending
 * anything. The readers go through text_at, text_or and lifetime_at, so absent fields become
 * defaults or an empty result; only read_xsts_answer and read_minecraft_login can fail. The cape
 * helpers feed read_minecraft_profile, which takes its cape_url from the capes it read.
 */
#include "auth/xbox_answers.h"

namespace vorn::auth {

namespace {

Json rps_properties(std::string_view prefix, std::string_view ms_access) {
    return Json{{"AuthMethod", "RPS"},
                {"RpsTicket", std::string(prefix) + std::string(ms_access)},
                {"SiteName", kXboxSiteName}};
}

Json xbox_auth_body(Json properties) {
    return Json{
        {"Properties", std::move(properties)}, {"RelyingParty", kXboxRelyingParty}, {"TokenType", "JWT"}};
}

}  // namespace

std::vector<XboxAuthAttempt> xbox_auth_attempts(std::string_view ms_access, std::string_view device_id) {
    // The proof-of-possession body names the device as "opt:" plus the given id and carries the
    // Microsoft access token in its claims.
    Json proof{{"AuthMethod", "ProofOfPossession"},
               {"Claims", Json{{"user_tokens", Json{{"microsoft", ms_access}}}}},
               {"DeviceType", "Android"},
               {"Id", "opt:" + std::string(device_id)},
               {"Version", "10"}};
    std::vector<XboxAuthAttempt> attempts;
    // Order of tries: the RPS ticket with "d=" under contract 2, the proof-of-possession body
    // under 2, "t=" under 1, and "d=" again with no version header.
    attempts.push_back({xbox_auth_body(rps_properties("d=", ms_access)), "2"});
    attempts.push_back({xbox_auth_body(std::move(proof)), "2"});
    attempts.push_back({xbox_auth_body(rps_properties("t=", ms_access)), "1"});
    attempts.push_back({xbox_auth_body(rps_properties("d=", ms_access)), std::nullopt});
    return attempts;
}

std::optional<std::string> read_xbox_user_token(const Json& answer) {
    const std::string* token = text_at(answer, "Token");
    // An empty "Token" counts as none, so the caller moves on to its next attempt.
    if (!token || token->empty()) return std::nullopt;
    return *token;
}

Json xsts_body(std::string_view user_token) {
    return Json{{"Properties", Json{{"SandboxId", "RETAIL"}, {"UserTokens", Json::array({user_token})}}},
                {"RelyingParty", kMinecraftRelyingParty},
                {"TokenType", "JWT"}};
}

Result<std::variant<XstsTryNext, XstsToken>> read_xsts_answer(const Json& answer) {
    using Answer = std::variant<XstsTryNext, XstsToken>;
    // A non-object answer is not a refusal; the caller tries the next contract version.
    if (!answer.is_object()) return Answer{XstsTryNext{}};
    // Only an unsigned "XErr" ends the step; any other type falls through to the token check. Two
    // codes have their own messages, and any other code is quoted as a number.
    if (auto it = answer.find("XErr"); it != answer.end() && it->is_number_unsigned()) {
        auto code = it->get<std::uint64_t>();
        if (code == 2148916233ULL) return error(std::string(kNoXboxProfile));
        if (code == 2148916238ULL) return error(std::string(kChildAccount));
        return error("Xbox XSTS error code: " + std::to_string(code));
    }
    const std::string* token = text_at(answer, "Token");
    if (!token) return Answer{XstsTryNext{}};
    std::string user_hash;
    if (auto claims = answer.find("DisplayClaims"); claims != answer.end() && claims->is_object()) {
        if (auto xui = claims->find("xui"); xui != claims->end() && xui->is_array() && !xui->empty()) {
            // The hash comes from the first "xui" entry's "uhs"; when it is missing it stays empty
            // and authorize_xsts then fails.
            user_hash = text_or(xui->front(), "uhs", "");
        }
    }
    return Answer{XstsToken{*token, std::move(user_hash)}};
}

Json minecraft_login_body(std::string_view user_hash, std::string_view xsts_token) {
    // For hash "123" and token "abc" the identity token is "XBL3.0 x=123;abc".
    return Json{{"identityToken", "XBL3.0 x=" + std::string(user_hash) + ";" + std::string(xsts_token)}};
}

Result<MinecraftLogin> read_minecraft_login(const Json& answer) {
    const std::string* token = text_at(answer, "access_token");
    if (!token) return error(std::string(kNoMinecraftAccessToken));
    return MinecraftLogin{*token, lifetime_at(answer, "expires_in", 3600)};
}

CapeInfo cape_from_json(const Json& element) {
    CapeInfo cape;
    cape.id = text_or(element, "id", "");
    // An "alias" wins over "name"; "Cape" is used only when neither gives text.
    if (const std::string* alias = text_at(element, "alias")) {
        cape.name = *alias;
    } else {
        cape.name = text_or(element, "name", "Cape");
    }
    cape.url = text_or(element, "url", "");
    const std::string* state = text_at(element, "state");
    // Only the exact state "ACTIVE" marks a cape as worn.
    cape.active = state && *state == "ACTIVE";
    return cape;
}

std::vector<CapeInfo> capes_from_answer(const Json& answer) {
    std::vector<CapeInfo> capes;
    if (!answer.is_object()) return capes;
    auto it = answer.find("capes");
    if (it == answer.end() || !it->is_array()) return capes;
    capes.reserve(it->size());
    for (const Json& element : *it) capes.push_back(cape_from_json(element));
    return capes;
}

std::string active_cape_url(const std::vector<CapeInfo>& capes) {
    for (const CapeInfo& cape : capes) {
        if (cape.active) return cape.url;
    }
    return {};
}

MinecraftProfile read_minecraft_profile(const Json& answer) {
    MinecraftProfile profile;
    profile.id = text_or(answer, "id", "");
    profile.name = text_or(answer, "name", "Player");
    if (answer.is_object()) {
        if (auto skins = answer.find("skins");
            skins != answer.end() && skins->is_array() && !skins->empty()) {
            // The first skin whose state is "ACTIVE" is chosen, else the first skin; an empty or
            // missing array leaves skin_url empty.
            const Json* chosen = &skins->front();
            for (const Json& skin : *skins) {
                const std::string* state = text_at(skin, "state");
                if (state && *state == "ACTIVE") {
                    chosen = &skin;
                    break;
                }
            }
            profile.skin_url = text_or(*chosen, "url", "");
        }
    }
    profile.capes = capes_from_answer(answer);
    profile.cape_url = active_cape_url(profile.capes);
    return profile;
}

}  // namespace vorn::auth
