#include "run_front_end/context.h"

#include "unwound_context.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iterator>
#include <utility>

namespace run_front_end {
namespace {

// The context of this thread, in making order; the texts live in their ScopedInfo objects.
thread_local std::vector<const std::string*> t_context;
// The context that the unwinding of an exception on this thread ended, outermost first: the
// report of an exception that escapes the test shows it.
thread_local std::vector<std::string> t_unwound_context;

}  // namespace

ScopedInfo::ScopedInfo(std::string text) : text_(std::move(text)) {
    t_context.push_back(&text_);
}

ScopedInfo::~ScopedInfo() {
    if (std::uncaught_exceptions() > 0) {
        // Ended by an exception's unwinding, innermost first.
        t_unwound_context.insert(t_unwound_context.begin(), text_);
    } else {
        t_unwound_context.clear();  // the code goes on normally: no exception escapes from here
    }
    // Scopes end in the reverse order of their making: it is the last one but in odd cases.
    const auto found = std::find(t_context.rbegin(), t_context.rend(), &text_);
    if (found != t_context.rend())
        t_context.erase(std::next(found).base());
}

std::vector<std::string> take_unwound_context() {
    return std::exchange(t_unwound_context, {});
}

std::vector<std::string> context_texts() {
    std::vector<std::string> texts;
    texts.reserve(t_context.size());
    for (const std::string* text : t_context)
        texts.push_back(*text);
    return texts;
}

namespace detail {
namespace {

// Whether the single quote at `at` separates digits (1'000) rather than opening a literal.
bool digit_separator(std::string_view written, std::size_t at) {
    return at > 0 && std::isalnum(static_cast<unsigned char>(written[at - 1])) != 0;
}

}  // namespace

std::vector<std::string_view> captured_names(std::string_view written) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    int depth = 0;
    char quote = 0;  // the quote of the literal being read, or 0
    for (std::size_t i = 0; i <= written.size(); ++i) {
        const char c = i < written.size() ? written[i] : ',';
        if (quote != 0) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || (c == '\'' && !digit_separator(written, i))) {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            std::string_view name = written.substr(start, i - start);
            while (!name.empty() && name.front() == ' ')
                name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ')
                name.remove_suffix(1);
            names.push_back(name);
            start = i + 1;
        }
    }
    return names;
}

}  // namespace detail
}  // namespace run_front_end
