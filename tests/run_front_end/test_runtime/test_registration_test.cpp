// The markings record where a test's name stands; the table entries take it from there.
#define RFE_NO_SHORT_MACROS
#include "run_front_end/test_registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace run_front_end {
namespace {

// Adding 1 gives the line after this one, so the marking has to follow directly; a line put
// between the two would shift kPlainLine off the recorded line.
constexpr std::uint32_t kPlainLine = __LINE__ + 1;
RFE_TEST(marked_at_the_line_start) {}

// clang-format off
constexpr std::uint32_t kIndentedLine = __LINE__ + 1;
    // The indentation is part of the test: with four blanks the macro starts in column 5, and its
    // 17 characters up to and including "(" put the name in column 22.
    RFE_TEST_IGNORED(marked_after_four_blanks, "why") {}
// clang-format on

constexpr std::uint32_t kBenchLine = __LINE__ + 1;
RFE_BENCH(marked_benchmark) {
    static_cast<void>(bencher);
}

constexpr std::string_view kGivenPath = "given\\path.cpp";
// This file as the markings record it: with the system's separators.
constexpr std::string_view kThisFile =
    kSourcePathSeparator == '\\' ? "tests\\run_front_end\\test_runtime\\test_registration_test.cpp"
                                 : "tests/run_front_end/test_runtime/test_registration_test.cpp";

// The order differs from that of the markings above, and the test pairs these entries with its
// expectations by index. The first and third entries set a kind, and the third also a path; the
// second sets neither and is expected to be a Unit test at the recorded path.
constexpr TestDescriptor kTable[] = {
    RFE_DECLARED_TEST(marked_after_four_blanks, TestKind::Doc),
    RFE_DECLARED_TEST(marked_at_the_line_start),
    RFE_DECLARED_TEST(marked_benchmark, TestKind::Integration, kGivenPath),
};

TEST(TestRegistrationTest, TableEntriesTakeThePlaceTheMarkingRecorded) {
    const struct {
        std::string_view name;
        TestKind kind;
        std::string_view path;
        std::uint32_t line;
        // Columns count from 1, and sizeof counts a literal's closing zero, hence the - 1. For
        // `RFE_TEST(` that is 1 + 9 = 10.
        std::uint32_t start_col;
    } expected[] = {
        {"marked_after_four_blanks", TestKind::Doc, kThisFile, kIndentedLine,
         5 + sizeof("RFE_TEST_IGNORED(") - 1},
        {"marked_at_the_line_start", TestKind::Unit, kThisFile, kPlainLine,
         1 + sizeof("RFE_TEST(") - 1},
        {"marked_benchmark", TestKind::Integration, kGivenPath, kBenchLine,
         1 + sizeof("RFE_BENCH(") - 1},
    };
    // An ASSERT, because the loop indexes both arrays by the size of kTable.
    ASSERT_EQ(std::size(kTable), std::size(expected));
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const TestDescriptor& entry = kTable[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.test_kind, expected[i].kind);
        // The project records file names relative to its root.
        EXPECT_EQ(entry.source_path, expected[i].path);
        EXPECT_EQ(entry.start_line, expected[i].line);
        EXPECT_EQ(entry.end_line, expected[i].line);
        EXPECT_EQ(entry.start_col, expected[i].start_col);
        // The end column is one past the name: 10 + 24 = 34 for marked_at_the_line_start.
        EXPECT_EQ(entry.end_col, expected[i].start_col + expected[i].name.size());
    }
    EXPECT_TRUE(kTable[0].ignore);
    EXPECT_EQ(kTable[0].ignore_message, "why");
    EXPECT_TRUE(kTable[2].runner.is_benchmark());
}

}  // namespace
}  // namespace run_front_end
