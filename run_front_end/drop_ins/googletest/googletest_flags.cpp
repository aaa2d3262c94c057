/*
 * Rewrites GoogleTest's command-line flags as run front end arguments and matches test names
 * against GoogleTest filters. Small parsers return an empty optional when an argument is not their
 * flag or has a value they don't accept. Both is_translated_flag and translate_flags rely on these
 * parsers, so the two agree on what is taken, and a new flag has to be added to both. The filter's
 * text is only stored during translation; filter_matches applies it to one full name at a time
 * through glob_matches.
 */
#include "googletest_flags.h"

#include <cstddef>

namespace run_front_end::googletest {
namespace {

constexpr std::string_view kFilter = "--gtest_filter=";
constexpr std::string_view kListTests = "--gtest_list_tests";
constexpr std::string_view kOutput = "--gtest_output=";
constexpr std::string_view kColor = "--gtest_color=";
constexpr std::string_view kAlsoRunDisabled = "--gtest_also_run_disabled_tests";

bool is_false(std::string_view value) {
    return value == "0" || value == "false" || value == "f" || value == "no" || value == "n";
}
bool is_true(std::string_view value) {
    return value == "1" || value == "true" || value == "t" || value == "yes" || value == "y";
}

// A switch flag, bare or with a value: true or false, or nothing when it is not this flag or
// its value is neither.
std::optional<bool> switch_value(std::string_view argument, std::string_view flag) {
    if (argument == flag)
        return true;
    // The character after the flag must be '=', so a longer flag that merely begins with the same
    // text is not taken. The size test keeps that index within the argument.
    if (!argument.starts_with(flag) || argument.size() <= flag.size() ||
        argument[flag.size()] != '=')
        return std::nullopt;
    const std::string_view value = argument.substr(flag.size() + 1);
    if (is_true(value))
        return true;
    if (is_false(value))
        return false;
    // An unknown value such as =maybe counts as not this flag, so the argument is passed on
    // unchanged.
    return std::nullopt;
}

std::optional<std::string> xml_file_of(std::string_view argument) {
    if (!argument.starts_with(kOutput))
        return std::nullopt;
    const std::string_view value = argument.substr(kOutput.size());
    if (value == "xml")
        return std::string("test_detail.xml");
    // A directory (a trailing separator) asks for a file named after the program: refused.
    if (value.starts_with("xml:") && value.size() > 4 && !value.ends_with("/") &&
        !value.ends_with("\\"))
        return std::string(value.substr(4));
    return std::nullopt;
}

std::optional<std::string_view> colour_of(std::string_view argument) {
    if (!argument.starts_with(kColor))
        return std::nullopt;
    const std::string_view value = argument.substr(kColor.size());
    if (value == "auto")
        return "auto";
    if (is_true(value))
        return "always";
    if (is_false(value))
        return "never";
    return std::nullopt;
}

bool any_pattern_matches(std::string_view patterns, std::string_view name) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = patterns.find(':', start);
        // On the last pattern `end` is npos, and substr cuts the oversized count to what is left.
        // For "A.*:B.*" the pieces are "A.*" and "B.*".
        const std::string_view pattern = patterns.substr(start, end - start);
        // Empty pieces are skipped, so an empty list matches nothing, not even an empty name;
        // filter_matches needs this when there is no negative part.
        if (!pattern.empty() && glob_matches(pattern, name))
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

bool is_translated_flag(std::string_view argument) {
    // The optionals are tested for holding a value, not for the value itself, so a switch given as
    // =0 still counts as taken.
    return argument.starts_with(kFilter) || switch_value(argument, kListTests) ||
           xml_file_of(argument) || colour_of(argument) || switch_value(argument, kAlsoRunDisabled);
}

TranslatedFlags translate_flags(const std::vector<std::string>& arguments) {
    TranslatedFlags translated;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The program's name is copied without being examined, even if it looks like a flag.
        if (i == 0) {
            translated.arguments.emplace_back(argument);
        } else if (argument.starts_with(kFilter)) {
            // A repeated filter replaces the earlier one, as a repeated output file does below.
            translated.filter = std::string(argument.substr(kFilter.size()));
        } else if (const std::optional<bool> list = switch_value(argument, kListTests)) {
            // A switch turned off adds nothing, yet it is still consumed by this branch and not
            // passed on.
            if (*list)
                translated.arguments.emplace_back("--list");
        } else if (std::optional<std::string> file = xml_file_of(argument)) {
            translated.xml_file = std::move(file);
        } else if (const std::optional<std::string_view> colour = colour_of(argument)) {
            translated.arguments.emplace_back("--color");
            translated.arguments.emplace_back(*colour);
        } else if (const std::optional<bool> also = switch_value(argument, kAlsoRunDisabled)) {
            if (*also)
                translated.arguments.emplace_back("--include-ignored");
        } else {
            // Unrecognised arguments keep their text and their order among the rest.
            translated.arguments.emplace_back(argument);
        }
    }
    return translated;
}

bool glob_matches(std::string_view pattern, std::string_view name) {
    // Greedy with one point of return: the last `*` seen and where its match ended.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_match = 0;
    while (n < name.size()) {
        // A `*` is a wildcard first, also where the name holds a `*` itself.
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for no characters; its position and the current place in the
            // name are kept for a later retry.
            star = p++;
            star_match = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes after it.
            // For "*ab" on "aab", the 'b' fails at the second 'a', the star takes the first 'a',
            // and "ab" then matches. `star_match` grows with each retry, so the loop ends.
            p = star + 1;
            n = ++star_match;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever pattern remains may only be stars, which match nothing at
    // all.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool filter_matches(std::string_view filter, std::string_view full_name) {
    // The first dash splits the filter, and later dashes belong to the negative part. "A.*-A.Slow"
    // runs what matches "A.*" except A.Slow, and "-A.Slow" runs everything but A.Slow.
    const std::size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    const std::string_view negative =
        dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
    if (positive.empty())
        positive = "*";
    return any_pattern_matches(positive, full_name) && !any_pattern_matches(negative, full_name);
}

}  // namespace run_front_end::googletest
