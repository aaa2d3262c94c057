// A type's name in test names: the same from g++'s and clang's spellings, and on the compiler
// that builds this test.
#include "run_front_end/type_names.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace run_front_end {
namespace {

// Local and Box stand in the unnamed namespace so that the tests can check that this part is left
// out of a name: Box<Local> reads run_front_end::Box<run_front_end::Local>.
struct Local {};
template <typename T>
struct Box {};

}  // namespace

namespace named {
// Outside the unnamed namespace, to show that a named namespace stays in the result.
struct Widget {};
}  // namespace named

// Both spellings are given as literals, so the rules for either compiler are checked whichever one
// builds the test. Integer types lose a redundant `int` and put `unsigned` first: `long unsigned
// int` becomes `unsigned long`, while `unsigned int` stays. The inline namespaces `__cxx11` and
// `__1` and the unnamed namespace disappear, and basic_string<char> becomes std::string, also when
// nested. Blanks go before `*`, `&`, `[`, `(` and between closing brackets, but the one after a
// comma stays.
TEST(TypeNames, TheSpellingsOfGccAndClangReadTheSame) {
    const struct {
        std::string_view gcc;
        std::string_view clang;
        std::string_view expected;
    } cases[] = {
        {"int", "int", "int"},
        {"long int", "long", "long"},
        {"long unsigned int", "unsigned long", "unsigned long"},
        {"long long int", "long long", "long long"},
        {"long long unsigned int", "unsigned long long", "unsigned long long"},
        {"short int", "short", "short"},
        {"short unsigned int", "unsigned short", "unsigned short"},
        {"unsigned int", "unsigned int", "unsigned int"},
        {"unsigned char", "unsigned char", "unsigned char"},
        {"signed char", "signed char", "signed char"},
        {"long double", "long double", "long double"},
        {"char8_t", "char8_t", "char8_t"},
        {"std::__cxx11::basic_string<char>", "std::basic_string<char>", "std::string"},
        {"std::__cxx11::basic_string<wchar_t>", "std::basic_string<wchar_t>", "std::wstring"},
        {"std::__cxx11::basic_string<char16_t>", "std::basic_string<char16_t>", "std::u16string"},
        {"std::basic_string_view<char>", "std::basic_string_view<char>", "std::string_view"},
        {"std::vector<std::__cxx11::basic_string<char> >", "std::vector<std::basic_string<char>>",
         "std::vector<std::string>"},
        {"std::map<int, std::__cxx11::basic_string<char> >",
         "std::map<int, std::basic_string<char>>", "std::map<int, std::string>"},
        {"{anonymous}::Box<{anonymous}::Box<long int> >",
         "(anonymous namespace)::Box<(anonymous namespace)::Box<long>>", "Box<Box<long>>"},
        {"const char*", "const char *", "const char*"},
        {"int&", "int &", "int&"},
        {"int [3]", "int[3]", "int[3]"},
        {"std::array<long unsigned int, 3>", "std::array<unsigned long, 3>",
         "std::array<unsigned long, 3>"},
        {"void (*)(long int)", "void (*)(long)", "void(*)(long)"},
        {"std::__1::vector<int>", "std::__1::vector<int>", "std::vector<int>"},
    };
    for (const auto& c : cases) {
        // A failure prints the spelling that was read, which tells the two checks of a row apart.
        EXPECT_EQ(detail::readable_type_name(c.gcc), c.expected) << c.gcc;
        EXPECT_EQ(detail::readable_type_name(c.clang), c.expected) << c.clang;
    }
}

// Here the input comes from the compiler at hand, so a spelling that the table above does not
// foresee shows up as a failure. Defaulted template arguments must not appear: std::map<int,
// std::string> is expected without its comparator and allocator, and std::unique_ptr<int> without
// its deleter. Types of this project keep their full qualification, although the test itself
// stands in run_front_end.
TEST(TypeNames, NamesFromThisCompilerFollowTheRule) {
    const std::pair<std::string, std::string_view> cases[] = {
        {type_name<int>(), "int"},
        {type_name<long>(), "long"},
        {type_name<unsigned long long>(), "unsigned long long"},
        {type_name<std::string>(), "std::string"},
        {type_name<std::string_view>(), "std::string_view"},
        {type_name<std::vector<int>>(), "std::vector<int>"},
        {type_name<std::vector<std::vector<short>>>(), "std::vector<std::vector<short>>"},
        {type_name<std::map<int, std::string>>(), "std::map<int, std::string>"},
        {type_name<std::optional<std::wstring>>(), "std::optional<std::wstring>"},
        {type_name<std::unique_ptr<int>>(), "std::unique_ptr<int>"},
        {type_name<std::tuple<int, char>>(), "std::tuple<int, char>"},
        {type_name<const char*>(), "const char*"},
        {type_name<Box<Local>>(), "run_front_end::Box<run_front_end::Local>"},
        {type_name<named::Widget>(), "run_front_end::named::Widget"},
    };
    // The expected text is printed along with the name on a mismatch, so the rows need no label.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(name, expected);
}

}  // namespace run_front_end
