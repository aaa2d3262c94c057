#pragma once

// Context for failure reports: lines shown under the message of every failure raised on the
// calling thread while they are in scope (a failed check, a crash).
//
//   INFO("loading " << path)        "  info: loading \"prices.csv\""
//   CAPTURE(rows.size(), name)      "  info: rows.size() = 3", "  info: name = \"x\""
//
// INFO takes text and values joined by <<: text is written as it is, every other value as
// render_debug shows it. CAPTURE shows each expression as written, " = " and its rendering.
// Both last to the end of the enclosing block; lines show innermost last, and a text of several
// lines shows each with "  info: ". Each has a prefixed form (RFE_INFO, RFE_CAPTURE).

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "run_front_end/render_debug.h"

namespace run_front_end {

// Context of the calling thread, from its making to the end of its scope.
class ScopedInfo {
  public:
    explicit ScopedInfo(std::string text);
    ~ScopedInfo();
    ScopedInfo(const ScopedInfo&) = delete;
    ScopedInfo& operator=(const ScopedInfo&) = delete;

  private:
    std::string text_;
};

// The calling thread's context in scope, outermost first.
std::vector<std::string> context_texts();

namespace detail {

// The text of an INFO: pieces joined by <<.
class InfoText {
  public:
    template <typename T>
    InfoText& operator<<(const T& value) {
        if constexpr (text_pointer<T>)
            text_ += value != nullptr ? std::string_view(value) : std::string_view("nullptr");
        else if constexpr (std::is_convertible_v<const T&, std::string_view>)
            text_ += std::string_view(value);
        else
            text_ += render_debug(value);
        return *this;
    }
    std::string take() { return std::move(text_); }

  private:
    std::string text_;
};

// The expressions of a CAPTURE as written, split where the preprocessor split the arguments:
// at the commas outside parentheses and outside string and character literals.
std::vector<std::string_view> captured_names(std::string_view written);

template <typename... Values>
std::string captured_text(std::string_view written, const Values&... values) {
    const std::vector<std::string_view> names = captured_names(written);
    const std::string rendered[] = {render_debug(values)...};
    std::string text;
    for (std::size_t i = 0; i < sizeof...(Values); ++i) {
        if (i > 0)
            text += '\n';
        text += i < names.size() ? std::string(names[i]) : std::string("?");
        text += " = ";
        text += rendered[i];
    }
    return text;
}

}  // namespace detail
}  // namespace run_front_end

#define RFE_CONTEXT_JOIN2(a, b) a##b
#define RFE_CONTEXT_JOIN(a, b) RFE_CONTEXT_JOIN2(a, b)
#define RFE_INFO(...)                                   \
    const ::run_front_end::ScopedInfo RFE_CONTEXT_JOIN( \
        rfe_info_, __COUNTER__)((::run_front_end::detail::InfoText() << __VA_ARGS__).take())
#define RFE_CAPTURE(...)                                                           \
    const ::run_front_end::ScopedInfo RFE_CONTEXT_JOIN(rfe_capture_, __COUNTER__)( \
        ::run_front_end::detail::captured_text(#__VA_ARGS__, __VA_ARGS__))

#ifndef RFE_NO_SHORT_MACROS
#define INFO(...) RFE_INFO(__VA_ARGS__)
#define CAPTURE(...) RFE_CAPTURE(__VA_ARGS__)
#endif
