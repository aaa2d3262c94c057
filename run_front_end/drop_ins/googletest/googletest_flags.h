#pragma once

// GoogleTest's command-line flags on the run front end's command line: those with an
// equivalent become it, the others stay for the run front end to refuse.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run_front_end::googletest {

struct TranslatedFlags {
    std::vector<std::string> arguments;   // the run front end's, the program's name first
    std::optional<std::string> filter;    // --gtest_filter's value
    std::optional<std::string> xml_file;  // --gtest_output=xml:FILE's file
};

// Translates `arguments` (the program's name first):
//   --gtest_filter=PATTERNS            kept for filter_matches (the names are known later)
//   --gtest_list_tests                 --list
//   --gtest_output=xml[:FILE]          the run's JUnit document to FILE (test_detail.xml)
//   --gtest_color=yes|no|auto          --color always|never|auto
//   --gtest_also_run_disabled_tests    --include-ignored
// A flag given as =0 (or =false) for the switches is dropped.
TranslatedFlags translate_flags(const std::vector<std::string>& arguments);

// Whether translate_flags takes `argument` (InitGoogleTest removes those from argv).
bool is_translated_flag(std::string_view argument);

// Whether `name` matches the glob `pattern`: `*` any run of characters, `?` any one.
bool glob_matches(std::string_view pattern, std::string_view name);

// Whether the test `full_name` (GoogleTest's `Suite.Name`) passes a --gtest_filter value:
// `POSITIVE[-NEGATIVE]`, each `:`-separated globs; an empty positive part is `*`.
bool filter_matches(std::string_view filter, std::string_view full_name);

}  // namespace run_front_end::googletest
