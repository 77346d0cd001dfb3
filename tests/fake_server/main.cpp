// The loopback fake services as a program, for tests that drive the real front end against the command
// harness (ui/e2e). It reads a script of routes, prints its address, answers until standard input closes.
//
//   vorn-fake-services SCRIPT.json
//   {"routes": [{"method": "GET", "target": "/tex/skin", "answers": [{"status": 200, "base64": "iVBOR..."}]}]}
//
// An answer has "json" (any value), "text" (with optional "contentType") or "base64" (bytes); "{{url}}" in a
// text or JSON answer becomes the server's own address. Several answers are given in turn, the last repeats.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/base64.h"
#include "support/fake_services.h"

namespace {

using nlohmann::json;
using vorn::test::FakeResponse;

std::string with_own_address(std::string text, const std::string& url) {
    const std::string mark = "{{url}}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + url.size())) {
        text.replace(at, mark.size(), url);
    }
    return text;
}

FakeResponse answer_from(const json& a, const std::string& url) {
    int status = a.value("status", 200);
    if (a.contains("json")) return FakeResponse::json(with_own_address(a["json"].dump(), url), status);
    if (a.contains("base64")) {
        auto bytes = vorn::decode_base64_strict(a["base64"].get<std::string>());
        if (!bytes) throw std::runtime_error("answer base64: " + bytes.error());
        FakeResponse r = FakeResponse::bytes(*bytes);
        r.status = status;
        if (a.contains("contentType")) r.content_type = a["contentType"].get<std::string>();
        return r;
    }
    return FakeResponse::text(with_own_address(a.value("text", ""), url), status,
                              a.value("contentType", "text/plain"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vorn-fake-services SCRIPT.json\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        std::stringstream text;
        text << in.rdbuf();
        json script = json::parse(text.str());

        vorn::test::FakeServices fake;
        for (const json& route : script.at("routes")) {
            std::vector<FakeResponse> answers;
            for (const json& a : route.at("answers")) answers.push_back(answer_from(a, fake.url()));
            fake.on_sequence(route.value("method", "GET"), route.at("target").get<std::string>(), std::move(answers));
        }
        std::cout << "VORN_FAKE_URL " << fake.url() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorn-fake-services: " << e.what() << "\n";
        return 1;
    }
}
