/*
 * Turns a compiler's text for a type into a uniform, readable spelling. Namespace noise is cut out
 * first, then the text is split into tokens and written back with fixed spacing and the usual
 * names of the fundamental types. String class names are replaced last, because their patterns
 * rely on that fixed spacing.
 */
#include "run_front_end/type_names.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace run_front_end::detail {
namespace {

// Removes every `part` from `text`.
void erase_all(std::string& text, std::string_view part) {
    // `part` must not be empty: find would match at the same place forever.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Goes on behind the inserted text, so a `to` that contains `from` is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_word_char(char c) {
    // The cast is needed because std::isalnum is undefined for negative values other than EOF,
    // which a plain char can hold.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The words and the other characters of a type's text, blanks left out: "::" is one token,
// any other character one of its own.
std::vector<std::string> tokens_of(std::string_view text) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (is_word_char(text[i])) {
            std::size_t end = i;
            while (end < text.size() && is_word_char(text[end]))
                ++end;
            tokens.emplace_back(text.substr(i, end - i));
            // Each branch moves `i` forward and adds no empty token; joined() relies on the latter
            // when it calls front().
            i = end;
        } else if (text.substr(i, 2) == "::") {
            tokens.emplace_back("::");
            i += 2;
        } else {
            tokens.emplace_back(1, text[i]);
            ++i;
        }
    }
    return tokens;
}

bool is_fundamental_word(std::string_view word) {
    // Only words that combine with others are listed; bool or float stands alone and passes
    // through joined() unchanged.
    constexpr std::array<std::string_view, 7> kWords = {"signed", "unsigned", "short", "long",
                                                        "int",    "char",     "double"};
    for (std::string_view known : kWords) {
        if (word == known)
            return true;
    }
    return false;
}

// The usual spelling of one fundamental type written as `words` in any order ("long unsigned
// int" is "unsigned long").
std::string fundamental_spelling(const std::vector<std::string>& words) {
    int longs = 0;
    bool is_short = false, is_unsigned = false, is_signed = false;
    // The base when none is named: `unsigned` alone becomes "unsigned int".
    std::string_view base = "int";
    for (const std::string& word : words) {
        if (word == "long")
            ++longs;
        else if (word == "short")
            is_short = true;
        else if (word == "unsigned")
            is_unsigned = true;
        else if (word == "signed")
            is_signed = true;
        else
            base = word == "int" ? base : std::string_view(word);
    }
    // `signed` is kept here because char and signed char are distinct types; for the integers
    // below it changes nothing and is dropped.
    if (base == "char")
        return is_unsigned ? "unsigned char" : is_signed ? "signed char" : "char";
    if (base == "double")
        return longs > 0 ? "long double" : "double";
    // For `long long int`, `longs` is 2 and the result "long long"; `int` is written only when
    // neither short nor long is present.
    std::string spelling = is_unsigned ? "unsigned " : "";
    if (is_short)
        spelling += "short";
    else if (longs == 1)
        spelling += "long";
    else if (longs >= 2)
        spelling += "long long";
    else
        spelling += "int";
    return spelling;
}

// The tokens written back with blanks only between two words and after commas, each run of
// fundamental words spelled the usual way.
std::string joined(const std::vector<std::string>& tokens) {
    std::string text;
    bool last_was_word = false;
    for (std::size_t i = 0; i < tokens.size();) {
        std::string token;
        if (is_fundamental_word(tokens[i])) {
            std::vector<std::string> words;
            // Takes the whole run at once, since its words may come in any order, and leaves `i`
            // on the first token after it.
            while (i < tokens.size() && is_fundamental_word(tokens[i]))
                words.push_back(tokens[i++]);
            token = fundamental_spelling(words);
        } else {
            token = tokens[i++];
        }
        // The first character is enough: a respelled run such as "unsigned long" begins with a
        // word character and is spaced like a single word. So "char const *" comes out as "char
        // const*".
        const bool is_word = is_word_char(token.front());
        if (is_word && last_was_word)
            text += ' ';
        text += token;
        if (token == ",")
            text += ' ';
        last_was_word = is_word;
    }
    return text;
}

// The standard strings' class templates as the compilers write them, with the names they are
// used by.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kStringNames = {{
    {"std::basic_string<char>", "std::string"},
    {"std::basic_string<wchar_t>", "std::wstring"},
    {"std::basic_string<char8_t>", "std::u8string"},
    {"std::basic_string<char16_t>", "std::u16string"},
    {"std::basic_string<char32_t>", "std::u32string"},
    {"std::basic_string_view<char>", "std::string_view"},
    {"std::basic_string_view<wchar_t>", "std::wstring_view"},
    {"std::basic_string_view<char8_t>", "std::u8string_view"},
    {"std::basic_string_view<char16_t>", "std::u16string_view"},
    {"std::basic_string_view<char32_t>", "std::u32string_view"},
}};

}  // namespace

std::string readable_type_name(std::string_view compiler_text) {
    std::string text(compiler_text);
    erase_all(text, "{anonymous}::");
    erase_all(text, "(anonymous namespace)::");
    // The inline namespaces of libstdc++ and libc++ would keep the string patterns below from
    // matching.
    replace_all(text, "std::__cxx11::", "std::");
    replace_all(text, "std::__1::", "std::");
    text = joined(tokens_of(text));
    // "std::vector<std::basic_string<char> >" has lost its blank by now, so the inner part matches
    // and the result is "std::vector<std::string>".
    for (const auto& [written, name] : kStringNames)
        replace_all(text, written, name);
    return text;
}

}  // namespace run_front_end::detail
