#pragma once

// A type's name as test names show it (TEST_TYPES names its tests `name<int>`), the same on
// g++, clang and MinGW-w64:
//   - the compiler names the type in a function's signature (__PRETTY_FUNCTION__), read when
//     the program is compiled;
//   - anonymous namespaces are left out, and so are the standard library's inline namespaces
//     (std::__cxx11::, std::__1::);
//   - the standard strings keep the names they are written with: std::string, std::wstring,
//     std::u8string, std::u16string, std::u32string and their _view forms;
//   - the fundamental types have their shortest usual spelling: long, unsigned long,
//     long long, short, unsigned short, unsigned int (not g++'s "long unsigned int");
//   - blanks stand only between two words (const char*, int&, std::vector<std::vector<int>>,
//     int[3]) and after each comma (std::map<int, std::string>).
// Default template arguments are not shown (std::vector<int>). Types whose names the
// platforms themselves make differ (std::int64_t is long on Linux and long long on Windows; a
// type local to a function) keep their difference.

#include <cstddef>
#include <string>
#include <string_view>

namespace run_front_end {

namespace detail {

// The function whose signature names T.
template <typename T>
constexpr const char* signature_naming() {
    return __PRETTY_FUNCTION__;
}

// T as the compiler writes it: the text between "T = " and the signature's closing "]"
// ("... [with T = long int]" from g++, "... [T = long]" from clang).
template <typename T>
constexpr std::string_view compiler_type_text() {
    constexpr std::string_view signature = signature_naming<T>();
    constexpr std::size_t start = signature.find("T = ") + 4;
    return signature.substr(start, signature.rfind(']') - start);
}

// The readable name of a type from the compiler's text of it, by the rule above.
std::string readable_type_name(std::string_view compiler_text);

}  // namespace detail

// T's readable name, by the rule above.
template <typename T>
std::string type_name() {
    return detail::readable_type_name(detail::compiler_type_text<T>());
}

}  // namespace run_front_end
