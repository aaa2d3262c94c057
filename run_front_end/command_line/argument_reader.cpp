/*
 * Turns an argument vector into one list of values per table entry in a single left-to-right pass.
 * The index `next` is shared between the main loop and take_following, so an element consumed as a
 * value is never examined as an option itself. The first problem ends the pass with its error
 * text, and whatever was recorded before it stays in `seen`. Repeats are checked only after the
 * pass, so an unknown name or missing value is reported ahead of an earlier duplicate.
 */
#include "argument_reader.h"

#include <cstddef>
#include <string_view>

#include "utf8.h"

namespace run_front_end {
namespace {

// The byte length of the UTF-8 character that starts at `at` (which must be inside
// `text`). A byte that does not begin a well-formed sequence counts as one character.
std::size_t character_length(std::string_view text, std::size_t at) {
    std::size_t end = at;
    return decode_utf8(text, end).valid ? end - at : 1;
}

// The empty test comes first because character_length needs a byte to look at.
bool is_one_character(std::string_view name) {
    return !name.empty() && character_length(name, 0) == name.size();
}

// The row's index becomes the Entry value, which later indexes both the table and `seen.values`,
// so the table's order must agree with Entry.
std::optional<Entry> find_short(std::span<const OptionEntry> table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].short_name.empty() && table[i].short_name == name) {
            return static_cast<Entry>(i);
        }
    }
    return std::nullopt;
}

std::optional<Entry> find_long(std::span<const OptionEntry> table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The empty test matters for an argument such as "--=x", whose name is empty: without it,
        // that would match a row that has no long name.
        if (!table[i].long_name.empty() && table[i].long_name == name) {
            return static_cast<Entry>(i);
        }
    }
    return std::nullopt;
}

std::string quoted_name_error(std::string_view before, std::string_view name,
                              std::string_view after) {
    return std::string(before) + "'" + std::string(name) + "'" + std::string(after);
}

}  // namespace

std::optional<std::string> read_arguments(const std::vector<std::string>& arguments,
                                          std::span<const OptionEntry> table, Occurrences& seen) {
    std::size_t next = 1;
    // Takes the next element as the value of `name`, if there is one.
    auto take_following = [&](std::string_view name, Entry entry) -> std::optional<std::string> {
        // The next element is taken whatever it looks like, so "--" or "-x" can become a value
        // here.
        if (next >= arguments.size()) {
            return quoted_name_error("Argument to option ", name, " missing");
        }
        seen.values[entry].push_back(arguments[next]);
        ++next;
        return std::nullopt;
    };

    while (next < arguments.size()) {
        const std::string_view argument = arguments[next];
        ++next;

        // A lone "-" and an empty string count as free arguments. The size test also makes
        // `argument[1]` below valid.
        if (argument.size() < 2 || argument.front() != '-') {
            seen.free_arguments.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            while (next < arguments.size()) {
                seen.free_arguments.push_back(arguments[next]);
                ++next;
            }
            break;
        }

        if (argument[1] == '-') {
            const std::string_view body = argument.substr(2);
            // Only the first "=" splits: "--name=a=b" gives the value "a=b".
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            std::optional<std::string_view> attached;
            if (equals != std::string_view::npos)
                attached = body.substr(equals + 1);

            // A one-character name after "--" is looked up among the short names only, so a long
            // name of one character would never be found.
            const std::optional<Entry> entry =
                is_one_character(name) ? find_short(table, name) : find_long(table, name);
            if (!entry)
                return quoted_name_error("Unrecognized option: ", name, "");
            if (!takes_value(table[*entry])) {
                if (attached) {
                    return quoted_name_error("Option ", name, " does not take an argument");
                }
                // The empty string marks the occurrence; without it given() would stay false and
                // repeats would go unnoticed.
                seen.values[*entry].emplace_back();
            } else if (attached) {
                // "--name=" records an empty value and leaves the next element alone.
                seen.values[*entry].emplace_back(*attached);
            } else if (auto error = take_following(name, *entry)) {
                return error;
            }
            continue;
        }

        // A cluster of short names.
        std::size_t at = 1;
        while (at < argument.size()) {
            const std::size_t length = character_length(argument, at);
            const std::string_view name = argument.substr(at, length);
            at += length;
            const std::optional<Entry> entry = find_short(table, name);
            if (!entry)
                return quoted_name_error("Unrecognized option: ", name, "");
            if (!takes_value(table[*entry])) {
                seen.values[*entry].emplace_back();
                continue;
            }
            // A value ends the cluster. With a flag `a` and a value option `n`, "-an5" records
            // `a`, then "5" for `n`, while "-an" takes the next element. An "=" is not stripped:
            // "-n=5" gives "=5".
            if (at < argument.size()) {
                seen.values[*entry].emplace_back(argument.substr(at));
            } else if (auto error = take_following(name, *entry)) {
                return error;
            }
            break;
        }
    }

    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& entry = table[i];
        // Runs in table order and prefers the long name, even if the short one was typed.
        if (entry.kind != OptionKind::RepeatableValue && seen.values[i].size() > 1) {
            const std::string_view name =
                entry.long_name.empty() ? entry.short_name : entry.long_name;
            return quoted_name_error("Option ", name, " given more than once");
        }
    }
    return std::nullopt;
}

}  // namespace run_front_end
