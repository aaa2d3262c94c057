/*
 * Holds the parts of matcher checks that need no template: notes on a match, regular expression
 * patterns, and the wording of descriptions and failures. A pattern is compiled once, and a bad
 * one is kept as an error text instead of an exception. The failure message cuts the checked
 * value's source text out of the check's written arguments and adds the rendered value and the
 * notes.
 */
#include "run_front_end/matchers.h"

#include <cctype>
#include <regex>

namespace run_front_end::detail {

// Wraps the regex in a type defined in this unit, next to the code that compiles and runs it.
struct CompiledPattern {
    std::regex expression;
};

void MatchNotes::add(std::string_view label, std::string_view text) {
    // Each note starts with its own line break, so notes can be appended straight after the
    // rendered value.
    lines += '\n';
    lines += label;
    lines += ": ";
    lines += text;
}

// Keeps the notes of an inner matcher only when it was faulty; an ordinary mismatch leaves these
// notes unchanged.
void MatchNotes::take_fault_from(const MatchNotes& inner) {
    if (!inner.faulty)
        return;
    faulty = true;
    lines += inner.lines;
}

std::string quoted_or_null(const std::optional<std::string>& text) {
    return text ? render_debug(std::string_view(*text)) : std::string("nullptr");
}

// The whole text has to match: "b" does not match "abc". False also comes back when matching
// itself fails, for instance on complexity; only then is error set, which tells the two apart.
bool pattern_matches_whole(const CompiledPattern& pattern, std::string_view text,
                           std::string& error) {
    try {
        return std::regex_match(text.begin(), text.end(), pattern.expression);
    } catch (const std::regex_error& failure) {
        error = "the pattern could not be tried on this text: ";
        error += failure.what();
        return false;
    }
}

PatternMatch pattern_match(std::optional<std::string> pattern) {
    if (!pattern)
        return PatternMatch(std::nullopt, nullptr, "the pattern is a null pointer");
    try {
        // The regex is built from *pattern before the pattern is moved from, so the handler below
        // still has the text to hand over when compiling throws.
        auto compiled = std::make_shared<const CompiledPattern>(
            CompiledPattern{std::regex(*pattern, std::regex_constants::ECMAScript)});
        return PatternMatch(std::move(pattern), std::move(compiled), {});
    } catch (const std::regex_error& failure) {
        std::string error = "the pattern is no valid regular expression: ";
        error += failure.what();
        return PatternMatch(std::move(pattern), nullptr, std::move(error));
    }
}

std::string near_description(const std::string& target, const std::string& margin) {
    return "is near " + target + " \u00b1 " + margin;
}

// The descriptions "a" and "b" with the joint "and" give "(a) and (b)"; an empty list gives an
// empty text. The parentheses keep nested combinations unambiguous.
std::string joined_descriptions(const std::vector<std::string>& descriptions,
                                std::string_view joint) {
    std::string text;
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        if (i > 0) {
            text += ' ';
            text += joint;
            text += ' ';
        }
        text += '(';
        text += descriptions[i];
        text += ')';
    }
    return text;
}

std::string_view written_value(std::string_view written, std::size_t trailing) {
    // The commas that separate the check's arguments: outside brackets and literals. The
    // value may hold more (the preprocessor splits `std::pair<int, int>` too), so the value
    // is all that stands before the last `trailing` ones.
    std::vector<std::size_t> commas;
    int depth = 0;
    char quote = 0;  // the quote of the literal being read, or 0
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (quote != 0) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"') {
            quote = c;
        } else if (c == '\'') {
            // A digit separator (1'000) opens no literal.
            const bool separator =
                i > 0 && std::isalnum(static_cast<unsigned char>(written[i - 1])) != 0;
            if (!separator)
                quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            // Angle brackets are not counted, as they may also be comparison operators; the commas
            // inside them are recorded too.
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            commas.push_back(i);
        }
    }
    // With too few commas to cut at, the text is returned whole and untrimmed.
    if (trailing == 0 || commas.size() < trailing)
        return written;
    // For "std::pair<int, int>(1, 2), m" and one trailing argument, the recorded commas are the
    // one between the ints and the one before m. Index 2 - 1 picks the latter, which leaves
    // "std::pair<int, int>(1, 2)".
    std::string_view value = written.substr(0, commas[commas.size() - trailing]);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return value;
}

std::string matcher_failure_message(std::string_view written, std::string_view description,
                                    std::optional<std::string_view> message,
                                    std::string_view rendered_value, std::string_view notes) {
    std::string text = "assertion failed: ";
    // The matcher always follows the value, and a message adds a second trailing argument.
    text += written_value(written, message ? 2 : 1);
    text += ' ';
    text += description;
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n value: ";
    text += rendered_value;
    text += notes;
    return text;
}

}  // namespace run_front_end::detail
