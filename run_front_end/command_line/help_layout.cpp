/*
 * Lays out the option table as help text, one row per listed entry, with names and hint on the
 * left and the wrapped description from a fixed column. option_listing first finds out whether any
 * entry has a short name, because help_row pads rows without one so that the long names line up.
 * All widths are counted in bytes, not displayed characters.
 */
#include "help_layout.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace run_front_end {
namespace {

constexpr std::size_t kDescriptionColumn = 24;
// Together with the 24-byte indent this keeps description lines within 78 bytes, unless a single
// word is longer than 54.
constexpr std::size_t kDescriptionWidth = 54;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Packs the words of one source line greedily into lines of at most `width` bytes.
void wrap_words(std::string_view line, std::size_t width, std::vector<std::string>& lines) {
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        if (is_blank(line[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < line.size() && !is_blank(line[at]))
            ++at;
        const std::string_view word = line.substr(start, at - start);
        // An empty `current` accepts any word, so one longer than `width` gets a line of its own
        // and is not split.
        if (current.empty()) {
            current = word;
        } else if (current.size() + 1 + word.size() <= width) {
            current += ' ';
            current += word;
        } else {
            lines.push_back(std::move(current));
            current = word;
        }
    }
    if (!current.empty())
        lines.push_back(std::move(current));
}

// Line feeds in the description stay as breaks, since each source line is wrapped separately.
// Blank source lines vanish because wrap_words adds nothing for them.
std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> lines;
    std::string_view rest = trim(description);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        wrap_words(line, kDescriptionWidth, lines);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string option_listing() {
    const std::span<const OptionEntry> table = option_table();
    bool has_short_names = false;
    // Unlisted entries count here too.
    for (const OptionEntry& entry : table)
        has_short_names |= !entry.short_name.empty();

    std::string listing;
    bool first = true;
    for (const OptionEntry& entry : table) {
        if (!entry.listed)
            continue;
        if (!first)
            listing += '\n';
        listing += help_row(entry, has_short_names);
        first = false;
    }
    listing += '\n';
    return listing;
}

std::string help_row(const OptionEntry& entry, bool table_has_short_names) {
    std::string row = "    ";
    if (!entry.short_name.empty()) {
        row += '-';
        row += entry.short_name;
        row += entry.long_name.empty() ? " " : ", ";
    } else if (table_has_short_names) {
        // As wide as "-x, ", the prefix of a row with a one-byte short name.
        row += "    ";
    }
    if (!entry.long_name.empty()) {
        row += "--";
        row += entry.long_name;
        row += ' ';
    }
    if (takes_value(entry))
        row += entry.hint;

    const std::string indent(kDescriptionColumn, ' ');
    // A row of exactly 24 bytes also moves its description to the next line, as no gap would be
    // left. A row of 22 bytes gets two spaces of padding instead.
    if (row.size() >= kDescriptionColumn) {
        row += '\n';
        row += indent;
    } else {
        row.resize(kDescriptionColumn, ' ');
    }

    bool first = true;
    for (const std::string& line : wrap_description(entry.description)) {
        if (!first) {
            row += '\n';
            row += indent;
        }
        row += line;
        first = false;
    }
    return row;
}

}  // namespace run_front_end
