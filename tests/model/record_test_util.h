#pragma once
// Table-driven checks of record reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json_io.h"

namespace vorn::testing {

struct ReadCase {
    std::string text;
    const char* error;  // a part of the expected error text; nullptr when the text must read
};

template <class T>
void expect_reads(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        auto read = read_json_text<T>(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(read.ok()) << c.text << "\n  -> " << (read.ok() ? "" : read.error());
        } else if (read.ok()) {
            ADD_FAILURE() << c.text << "\n  was read; expected a fault with: " << c.error;
        } else {
            EXPECT_NE(read.error().find(c.error), std::string::npos) << c.text << "\n  -> " << read.error();
        }
    }
}

}  // namespace vorn::testing
