/*
 * Runs parameterized terminfo strings through expand_parameterized and compares either the text
 * produced or the description of the error. Cases that should succeed mostly sit in tables that go
 * through expect_outputs to expand, which makes the call and checks what holds for any result.
 * Failing cases call expand directly and compare the error's description, which arrives in the
 * same field as normal output. Each call gets its own output string and parameters, so the tests
 * share no state and can run in any order.
 */
#include "terminfo_expansion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace run_front_end {
namespace {

// Since text has two meanings, a test that compares text alone relies on the wording to tell
// success from failure.
struct Expanded {
    bool ok = false;
    std::string text;  // the output, or the error's description
};

// Expands into a string that already holds text, which shows that the result is appended and does
// not replace what was there. The checks are EXPECT and not ASSERT because ASSERT can't be used in
// a function that returns a value.
Expanded expand(std::string_view capability, std::vector<std::int32_t> parameters = {}) {
    std::string output = "before:";
    const IoStatus status = expand_parameterized(capability, parameters, output);
    if (!status.ok()) {
        EXPECT_EQ(status.error().kind, IoError::Kind::InvalidData) << capability;
        // A failure may come after some text was already expanded, as in "ok%z"; none of it may
        // reach the caller's string.
        EXPECT_EQ(output, "before:") << "a failed expansion changed the output: " << capability;
        return {false, status.error().description};
    }
    // 7 is the length of "before:". Change both together, because the prefix is cut off by
    // position below, and substr(7) throws if the string has become shorter than that.
    EXPECT_EQ(output.substr(0, 7), "before:") << capability;
    return {true, output.substr(7)};
}

struct Case {
    std::string capability;
    std::vector<std::int32_t> parameters;
    std::string expected;
};

// If an expansion fails unexpectedly, both checks report it, and the first one prints the error's
// description from text.
void expect_outputs(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Expanded result = expand(c.capability, c.parameters);
        EXPECT_TRUE(result.ok) << c.capability << " failed: " << result.text;
        EXPECT_EQ(result.text, c.expected) << c.capability;
    }
}

TEST(TerminfoExpansionTest, TextParametersAndConstants) {
    // In the third constant of "%'A'%d %' '%d %'%'%d" the quoted character is itself a percent
    // sign, so 37 is printed. A tenth parameter is accepted and does not disturb the first nine.
    // An empty %{} pushes 0.
    expect_outputs({
        {"plain \x1b[m text \xc3\xa9", {}, "plain \x1b[m text \xc3\xa9"},
        {"100%% sure", {}, "100% sure"},
        {"%p1%d;%p2%d;%p9%d", {7, -3, 0, 0, 0, 0, 0, 0, 42}, "7;-3;42"},
        {"%p3%d%p9%d", {1, 2}, "00"},  // parameters not given read as 0
        {"%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1"},
        {"%'A'%d %' '%d %'%'%d", {}, "65 32 37"},
        {"%'\xe9'%d", {}, "233"},  // a character constant is an unsigned byte
        {"%{0}%d %{42}%d %{2147483647}%d %{}%d", {}, "0 42 2147483647 0"},
        {"%p1%c%p2%c", {65, 0x7e}, "A~"},
        {"%p1%c", {0xff}, "\xff"},
        {"%p1%c", {0}, "\x80"},  // a NUL goes out as 0200
    });
}

TEST(TerminfoExpansionTest, ArithmeticBitComparisonAndLogicalOperators) {
    // Builds a program that pushes a, then b, applies op and prints the result. For '-', 7 and 3
    // it is "%p1%p2%-%d", giving 7 - 3 = 4. The literal ends in "%" so that op completes the
    // operator.
    const auto binary = [](char op, std::int32_t a, std::int32_t b, std::string expected) {
        return Case{std::string("%p1%p2%") + op + "%d", {a, b}, std::move(expected)};
    };
    // The INT_MAX and INT_MIN rows pin down results that plain signed arithmetic in C++ leaves
    // undefined. 65536 * 65536 is 2^32, whose low 32 bits are 0. The remainder takes the sign of
    // the left operand: -7 = -3 * 2 - 1. In the last row ~5 is printed as unsigned hexadecimal,
    // fffffffa.
    expect_outputs({
        binary('+', 7, 3, "10"),
        binary('-', 7, 3, "4"),  // the first pushed operand is the left one
        binary('*', 7, 3, "21"),
        binary('/', 7, 3, "2"),
        binary('m', 7, 3, "1"),
        binary('/', -7, 2, "-3"),  // division truncates toward zero
        binary('m', -7, 2, "-1"),
        binary('/', 5, 0, "0"),  // division by zero gives 0
        binary('m', 5, 0, "0"),
        binary('+', INT_MAX, 1, "-2147483648"),  // 32-bit wrap-around
        binary('-', INT_MIN, 1, "2147483647"),
        binary('*', 65536, 65536, "0"),
        binary('/', INT_MIN, -1, "-2147483648"),
        binary('m', INT_MIN, -1, "0"),
        binary('&', 12, 10, "8"),
        binary('|', 12, 10, "14"),
        binary('^', 12, 10, "6"),
        binary('=', 5, 5, "1"),
        binary('=', 3, 5, "0"),
        binary('<', 3, 5, "1"),
        binary('>', 3, 5, "0"),
        binary('<', -1, 1, "1"),  // signed comparison
        binary('A', 2, 3, "1"),
        binary('A', 2, 0, "0"),
        binary('O', 0, 0, "0"),
        binary('O', 0, 4, "1"),
        {"%p1%!%d %p2%!%d %p1%~%d %p2%~%x", {0, 5}, "1 0 -1 fffffffa"},
    });
}

TEST(TerminfoExpansionTest, IncrementChangesTheFirstTwoParametersEachTime) {
    // In "%p1%i%d%p1%d" the 1 is pushed before the increment and printed as 1, then the parameter
    // is read again as 2. The last row turns a position counted from 0 into one counted from 1.
    expect_outputs({
        {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
        {"%i%i%p1%d", {1}, "3"},
        {"%p1%i%d%p1%d", {1}, "12"},  // a value pushed before %i keeps its value
        {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
    });
}

TEST(TerminfoExpansionTest, DynamicAndStaticVariables) {
    // %P pops the stack into a variable and %g pushes the variable's value. The first row stores 1
    // in a and 2 in b, then prints b before a, hence "21".
    expect_outputs({
        {"%p1%Pa%p2%Pb%gb%d%ga%d", {1, 2}, "21"},
        {"%{5}%PZ%gZ%d", {}, "5"},
        {"%gq%d%gQ%d", {}, "00"},         // never set: 0
        {"%{1}%Pa%gA%d%ga%d", {}, "01"},  // a and A are different variables
        {"%{1}%Pz%{2}%Pz%gz%d", {}, "2"},
    });
}

// Each capability reads a variable, adds 1, stores it and prints it. Starting from 0 this gives 1;
// a value kept from the first expansion would make the second print 2. Upper-case and lower-case
// names are both covered.
TEST(TerminfoExpansionTest, EveryExpansionStartsWithFreshVariables) {
    for (const char* capability : {"%gA%{1}%+%PA%gA%d", "%ga%{1}%+%Pa%ga%d"}) {
        EXPECT_EQ(expand(capability).text, "1") << capability;
        EXPECT_EQ(expand(capability).text, "1") << capability << ", expanded again";
    }
}

TEST(TerminfoExpansionTest, Conditionals) {
    // An else-if chain needs one closing %; for all its branches. With 2, the first test fails and
    // skipping stops at the next %e, where the second test succeeds; after "two" the rest is
    // skipped up to %;.
    const std::string chain = "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;";
    // With {0, 1} the skip from the outer %t has to pass the whole inner conditional. Stopping at
    // the inner %e would print B where C is expected.
    const std::string nested = "%?%p1%t%?%p2%tA%eB%;%eC%;.";
    // With {1, 1} the skip starts at the outer %e and must not end at the inner %;, or W would be
    // printed after X.
    const std::string nested_in_else = "%?%p1%tX%e%?%p2%tY%eZ%;W%;.";
    // A condition holds for any value other than 0, so -1 takes the %t branch. In "a%%;b" the
    // second percent sign must not be paired with the semicolon, as that would end the skip early
    // and print b.
    expect_outputs({
        {"%?%p1%t yes%e no%;", {1}, " yes"},
        {"%?%p1%t yes%e no%;", {0}, " no"},
        {"%?%p1%tT%;.", {0}, "."},
        {"%?%p1%tT%;.", {-1}, "T."},
        {chain, {1}, "one"},
        {chain, {2}, "two"},
        {chain, {3}, "three"},
        {chain, {4}, "other"},
        {nested, {1, 1}, "A."},
        {nested, {1, 0}, "B."},
        {nested, {0, 1}, "C."},
        {nested_in_else, {1, 1}, "X."},
        {nested_in_else, {0, 1}, "YW."},
        {nested_in_else, {0, 0}, "ZW."},
        {"%?%{0}%ta%%;b%ec%;", {}, "c"},  // "%%" in a skipped branch is no operator
        {"%?%{0}%t100%%%e50%%%;", {}, "50%"},
    });
}

TEST(TerminfoExpansionTest, CapabilitiesOfRealTerminals) {
    // Chooses among three forms by colour number: below 8 "3n", below 16 "9n" with 8 subtracted,
    // otherwise "38;5;n". For 9 the middle branch writes a literal 9 and then 9 - 8 = 1, giving
    // 91.
    const std::string setaf_256 =
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    // Independent conditionals in a row, each adding its own piece. With parameters 1, 2 and 9
    // set, %p1%p6%| yields ;1, %p2 yields ;4, %p1%p3%| yields ;7, and the last one picks \x0e over
    // \x0f.
    const std::string vt100_sgr =
        "\x1b[0%?%p1%p6%|%t;1%;%?%p2%t;4%;%?%p1%p3%|%t;7%;%?%p4%t;5%;m%?%p9%t\x0e%e\x0f%;$<2>";
    // Adding ' ' (32) to 3 and 12 gives 35 and 44, the characters '#' and ','. The last row uses
    // the second parameter before the first and pads 3 to two columns.
    expect_outputs({
        {setaf_256, {1}, "\x1b[31m"},
        {setaf_256, {9}, "\x1b[91m"},
        {setaf_256, {100}, "\x1b[38;5;100m"},
        {vt100_sgr, {}, "\x1b[0m\x0f$<2>"},  // padding is no part of the language
        {vt100_sgr, {1, 1, 0, 0, 0, 0, 0, 0, 1}, "\x1b[0;1;4;7m\x0e$<2>"},
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", {3, 12}, "\x1b=#,"},
        {"\x1b&a%p2%2dc%p1%2dY", {3, 12}, "\x1b&a12c 3Y"},
    });
}

// The output conversions follow printf: each terminfo form is compared with the C
// library's output for the equivalent format.
TEST(TerminfoExpansionTest, OutputConversionsMatchPrintf) {
    // The colon introduces flags, since a bare "%-" or "%+" is the arithmetic operator. It is also
    // accepted before flags that do not need it, as in "%:#5o".
    const struct {
        const char* terminfo;
        const char* printf;
    } formats[] = {
        {"%d", "%d"},           {"%o", "%o"},        {"%x", "%x"},           {"%X", "%X"},
        {"%5d", "%5d"},         {"%:-5d", "%-5d"},   {"%05d", "%05d"},       {"%:+d", "%+d"},
        {"% d", "% d"},         {"%:+ d", "%+ d"},   {"%: 5d", "% 5d"},      {"%.3d", "%.3d"},
        {"%.0d", "%.0d"},       {"%.d", "%.d"},      {"%8.3d", "%8.3d"},     {"%:-8.3d", "%-8.3d"},
        {"%08.3d", "%08.3d"},   {"%:-05d", "%-05d"}, {"%:+05d", "%+05d"},    {"%#o", "%#o"},
        {"%#x", "%#x"},         {"%#X", "%#X"},      {"%#.0x", "%#.0x"},     {"%:-#8x", "%-#8x"},
        {"%#08x", "%#08x"},     {"%:#5o", "%#5o"},   {"%3o", "%3o"},         {"%.5X", "%.5X"},
        {"%010.4x", "%010.4x"}, {"%:+x", "%+x"},     {"%12.10o", "%12.10o"}, {"%2d", "%2d"},
    };
    // 0 matters for the forms with precision 0, where printf may write no digits; negative values
    // show that the unsigned conversions use the 32-bit pattern.
    const std::int32_t values[] = {0, 1, 7, -1, 42, -42, 255, 4096, INT_MAX, INT_MIN};
    for (const auto& format : formats) {
        const std::string_view pattern = format.printf;
        const bool is_signed = pattern.back() == 'd';
        for (const std::int32_t value : values) {
            // Ample room: the largest width in the table is 12, and a 32-bit value has at most 11
            // octal digits plus the alternate form's zero.
            char expected[64];
            // The unsigned conversions take an unsigned int, so the value is cast to match the
            // format; -1 with "%x" becomes ffffffff.
            if (is_signed)
                std::snprintf(expected, sizeof expected, format.printf, value);
            else
                std::snprintf(expected, sizeof expected, format.printf,
                              static_cast<unsigned>(value));
            const Expanded result = expand(std::string("%p1") + format.terminfo, {value});
            EXPECT_TRUE(result.ok) << format.terminfo << ": " << result.text;
            EXPECT_EQ(result.text, expected) << format.terminfo << " of " << value;
        }
    }
}

// Not left to the C library: MinGW's printf writes nothing for "%#.0o" of 0, where C99 (and
// glibc) write "0".
TEST(TerminfoExpansionTest, AlternateOctalAlwaysStartsWithZero) {
    // 8 is 10 in octal. The alternate form adds a zero if the digits lack one, so precision 3
    // already gives "010" and gets no further zero, while precision 4 gives "0010".
    expect_outputs({
        {"%p1%#.0o", {0}, "0"},
        {"%p1%#.0o", {8}, "010"},
        {"%p1%#.3o", {8}, "010"},
        {"%p1%#.4o", {8}, "0010"},
    });
}

// 4096 is the largest width and precision accepted: 4095 filler characters and the digit 7. One
// more is an error, and text then holds its description.
TEST(TerminfoExpansionTest, WidthAndPrecisionUpToTheirLimits) {
    EXPECT_EQ(expand("%p1%4096d", {7}).text, std::string(4095, ' ') + "7");
    EXPECT_EQ(expand("%p1%.4096d", {7}).text, std::string(4095, '0') + "7");
    EXPECT_EQ(expand("%p1%4097d", {7}).text, "format width overflow");
    EXPECT_EQ(expand("%p1%.4097d", {7}).text, "format precision overflow");
}

TEST(TerminfoExpansionTest, AStringEndingInsideAnOperationEndsTheOutput) {
    // Being cut off is no error: text before the unfinished operation is kept and the operation
    // writes nothing. Conditionals without %; follow the same rule, so a skipped branch simply
    // runs to the end of the string.
    expect_outputs({
        {"abc%", {}, "abc"},
        {"x%p", {}, "x"},
        {"x%P", {}, "x"},
        {"x%g", {}, "x"},
        {"x%'", {}, "x"},
        {"x%'a", {}, "x"},
        {"x%{12", {}, "x"},
        {"x%p1%:5", {}, "x"},
        {"x%p1%.", {}, "x"},
        {"%?%{0}%tX", {}, ""},
        {"%?%{1}%tX%eY", {}, "X"},
    });
}

TEST(TerminfoExpansionTest, EveryFailureHasItsText) {
    // Neighbouring rows mark limits: 2147483648 is one above the largest constant, and 256 and -1
    // lie just outside the 0 to 255 that %c takes. An unknown operator is reported as a whole
    // UTF-8 character, not as its first byte. Parameters here are integers, so %s and %l fail on
    // them, but an empty stack is reported first.
    const struct {
        std::string capability;
        std::vector<std::int32_t> parameters;
        std::string error;
    } cases[] = {
        {"%d", {}, "stack is empty"},
        {"%{1}%+", {}, "stack is empty"},
        {"%?%t", {}, "stack is empty"},
        {"%c", {}, "stack is empty"},
        {"%Pa", {}, "stack is empty"},
        {"%!", {}, "stack is empty"},
        {"%l", {}, "stack is empty"},
        {"%s", {}, "stack is empty"},
        {"%p1%l", {3}, "a non-str was used with %l"},
        {"ok%z", {}, "unrecognized format option z"},
        {"%\xc3\xa9", {}, "unrecognized format option \xc3\xa9"},
        {"%{1}%P1", {}, "bad variable name in %P"},
        {"%P%", {}, "bad variable name in %P"},
        {"%g{", {}, "bad variable name in %g"},
        {"%p0", {}, "bad param number"},
        {"%pa", {}, "bad param number"},
        {"%'ab'", {}, "malformed character constant"},
        {"%'a%", {}, "malformed character constant"},
        {"%{2147483648}", {}, "int constant too large"},
        {"%{99999999999999999999999999}", {}, "int constant too large"},
        {"%{12a}", {}, "bad int constant"},
        {"%{-1}", {}, "bad int constant"},
        {"%p1%99999999999999999999999999d", {}, "format width overflow"},
        {"%p1%5!", {}, "invalid format specifier"},
        {"%p1%.5.d", {}, "invalid format specifier"},
        {"%p1%5-d", {}, "invalid format specifier"},
        {"%p1%:-:d", {}, "invalid format specifier"},
        {"%p1%.99999999999999999999999999d", {}, "format precision overflow"},
        {"%p1%c", {256}, "Formatting argument out of range"},
        {"%p1%c", {-1}, "Formatting argument out of range"},
        {"%p1%s", {1}, "non-number on stack with %s"},
        {"%p1%:-5s", {1}, "non-number on stack with %s"},
        {"%p1%5q", {1}, "bad FormatOp char"},
        {"%p1%:c", {1}, "bad FormatOp char"},
        {"%p1%.2l", {1}, "bad FormatOp char"},
    };
    for (const auto& c : cases) {
        // The prefix puts ordinary text ahead of each failing operation, so that expand's check
        // for unchanged output also covers text expanded before the error.
        const Expanded result = expand("\x1b[" + c.capability, c.parameters);
        EXPECT_FALSE(result.ok) << c.capability;
        EXPECT_EQ(result.text, c.error) << c.capability;
    }
}

}  // namespace
}  // namespace run_front_end
