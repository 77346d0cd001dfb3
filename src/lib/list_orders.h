#pragma once
// The orders of the lists the front end shows and the launch relies on. All are stable.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

#include "lib/text_case.h"
#include "model/catalogue.h"
#include "model/instance_content.h"

namespace vorn {

// Sorts stably by the full Unicode lower-case form of `key(element)`, compared as UTF-8 bytes.
template <class T, class Key>
void sort_by_lowered_key(std::vector<T>& items, Key key) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(unicode_lower(key(items[i])), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (auto& [lowered, index] : keys) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

// Content files by display name, worlds by name (lowered, ascending); Java runtimes by major version,
// highest first, a launcher-managed one first among equals. All stable.
void sort_content_files(std::vector<InstanceFile>& files);
void sort_worlds(std::vector<WorldInfo>& worlds);
void sort_java_runtimes(std::vector<JavaRuntimeInfo>& runtimes);

// A JSON string's text; nothing for any other value.
std::optional<std::string> json_string_or_none(const nlohmann::json& value);

}  // namespace vorn
