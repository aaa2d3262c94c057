#include "string_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using run_front_end::debug_info::Bytes;
using run_front_end::debug_info::StringSection;

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Texts that start in one block and end in another, far on, or never end.
TEST(StringSection, ReadsEveryTextWhereverItsNulLies) {
    std::string section = "short";
    section += '\0';
    const std::size_t across_blocks = section.size();
    section += std::string(3000, 'a');  // ends two blocks later
    section += '\0';
    const std::size_t at_block_edge = section.size();
    section += std::string(4096 - section.size(), 'b');  // ends at the start of a block
    section += '\0';
    const std::size_t unterminated = section.size();
    section += std::string(5000, 'c');
    const std::vector<std::uint8_t> bytes = bytes_of(section);
    const StringSection strings{Bytes(bytes)};

    struct Case {
        std::uint64_t offset;
        std::string expected;
    };
    const Case cases[] = {
        {0, "short"},
        {2, "ort"},
        {5, ""},
        {across_blocks, std::string(3000, 'a')},
        {across_blocks + 2999, "a"},
        {at_block_edge, std::string(4096 - at_block_edge, 'b')},
        {unterminated, ""},         // no NUL before the end
        {unterminated + 4999, ""},  // the last byte
        {section.size(), ""},       // past the end
        {~std::uint64_t{0}, ""},
    };
    // Twice: the first pass reads before the block index exists and builds it, the second
    // reads through it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases)
            EXPECT_EQ(strings.at(c.offset), c.expected) << c.offset << " pass " << pass;
    }
}

TEST(StringSection, EmptySectionHasNoTexts) {
    const StringSection strings;
    EXPECT_EQ(strings.at(0), "");
}

}  // namespace
