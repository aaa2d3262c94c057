/*
 * Pins down how GoogleTest's command-line flags are turned into other arguments and how its filter
 * patterns pick test names. The checks go from a single glob, to a whole filter made of such
 * globs, to a full argument list. Translation yields three results: the remaining arguments, the
 * filter text and the XML file name. A flag that cannot be translated must stay in the arguments
 * unchanged, and the per-flag predicate must agree with that.
 */
#include "googletest_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace run_front_end::googletest {
namespace {

TEST(GlobMatches, StarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Matching must cover the whole name and may need to retry a star: in "a*a*a" on "aaaa" the
    // middle star has to take one "a" so that the last "a" ends the name, while "aab" fails on its
    // final "b".
    const Case cases[] = {
        {"Suite.Name", "Suite.Name", true},
        {"Suite.Name", "Suite.Names", false},
        {"Suite.*", "Suite.Name", true},
        {"Suite.*", "Suite.", true},
        {"*.Name", "Prefix/Suite.Name", true},
        {"*Fail*", "Checks.TextsFail", true},
        {"*a*b*", "xaybz", true},
        {"*a*b*", "xbya", false},
        {"S?ite.*", "Suite.x", true},
        {"S?ite.*", "Site.x", false},
        {"*", "", true},
        {"?", "", false},
        {"Suite.Name/*", "Suite.Name/0", true},
        {"**x", "abx", true},
        {"a*a*a", "aaaa", true},
        {"a*a*a", "aab", false},
        // A `*` in the name is a character like any other; in the pattern, a wildcard.
        {"*", "a*b", true},
        {"a*", "a*", true},
        {"*", "*ab", true},
        {"*b", "a*b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_matches(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
}

TEST(FilterMatches, PositiveAndNegativePatterns) {
    struct Case {
        const char* filter;
        const char* name;
        bool matches;
    };
    // The first "-" starts the negative part, and ":" separates patterns on both sides of it. In
    // "*-*.Fails:*.Slow" both later patterns exclude, so OwnMain.Slow is out although "*" matches
    // it. An empty positive part selects every name not excluded.
    const Case cases[] = {
        {"A.*:B.*", "B.x", true},
        {"A.*:B.*", "C.x", false},
        {"-A.*", "A.x", false},
        {"-A.*", "B.x", true},
        {"", "B.x", true},
        {"*-*.Fails:*.Slow", "OwnMain.Fails", false},
        {"*-*.Fails:*.Slow", "OwnMain.Slow", false},
        {"*-*.Fails:*.Slow", "OwnMain.Passes", true},
        {"A.*-A.b", "A.b", false},
        {"A.*-A.b", "A.c", true},
        {"::A.x", "A.x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter_matches(c.filter, c.name), c.matches) << c.filter << " on " << c.name;
}

TEST(TranslateFlags, FlagsWithAnEquivalentBecomeIt) {
    const TranslatedFlags translated = translate_flags(
        {"program", "--gtest_filter=A.*", "--test-threads", "1", "--gtest_list_tests",
         "--gtest_color=no", "--gtest_also_run_disabled_tests", "--gtest_output=xml:out/r.xml"});
    // The order is checked too: a single color flag becomes two arguments in its place, while the
    // filter and output flags leave the list for their own fields.
    EXPECT_EQ(translated.arguments,
              (std::vector<std::string>{"program", "--test-threads", "1", "--list", "--color",
                                        "never", "--include-ignored"}));
    EXPECT_EQ(translated.filter, "A.*");
    EXPECT_EQ(translated.xml_file, "out/r.xml");
}

TEST(TranslateFlags, SwitchesOffAreDroppedAndTheLastFilterWins) {
    const TranslatedFlags translated =
        translate_flags({"program", "--gtest_list_tests=0", "--gtest_also_run_disabled_tests=false",
                         "--gtest_filter=A.*", "--gtest_filter=B.*", "--gtest_output=xml"});
    EXPECT_EQ(translated.arguments, std::vector<std::string>{"program"});
    EXPECT_EQ(translated.filter, "B.*");
    // An xml output without a path falls back to this default name.
    EXPECT_EQ(translated.xml_file, "test_detail.xml");
}

TEST(TranslateFlags, FlagsWithoutAnEquivalentStayToBeRefused) {
    const std::vector<std::string> kept = {"program",
                                           "--gtest_repeat=2",
                                           "--gtest_color=maybe",
                                           "--gtest_output=json:r.json",
                                           "--gtest_output=xml:reports/",
                                           "--gtest_brief=1",
                                           "Checks"};
    EXPECT_EQ(translate_flags(kept).arguments, kept);
    // Starts at 1 because the first entry is the program name, not a flag.
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_FALSE(is_translated_flag(kept[i])) << kept[i];
    // An empty filter value still counts as translated.
    EXPECT_TRUE(is_translated_flag("--gtest_filter="));
    EXPECT_TRUE(is_translated_flag("--gtest_color=auto"));
}

}  // namespace
}  // namespace run_front_end::googletest
