// libFuzzer target for the GoogleTest drop-in's flags: any argument vector translates to the
// run front end's arguments, and any --gtest_filter value matches or refuses any name, never
// with a crash or a hang.
//
// Input layout: argument elements, each ended by a NUL byte (bytes after the last NUL form one
// more element). The program's name is put in front of them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "googletest_flags.h"

namespace {

using namespace run_front_end::googletest;

std::vector<std::string> split_elements(std::string_view rest) {
    std::vector<std::string> elements{"suite"};
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        elements.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return elements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = split_elements(input);
    const TranslatedFlags translated = translate_flags(arguments);
    // The program's name stays first.
    if (translated.arguments.empty() || translated.arguments.front() != "suite")
        std::abort();
    // Every element is also a filter and a name: a pattern matches itself when it holds no
    // wildcard, and `*` matches everything.
    for (const std::string& element : arguments) {
        if (!glob_matches("*", element))
            std::abort();
        if (element.find_first_of("*?") == std::string::npos && !glob_matches(element, element))
            std::abort();
        if (translated.filter)
            (void)filter_matches(*translated.filter, element);
    }
    return 0;
}
