#include "time_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

namespace run_front_end {
namespace {

using std::chrono::nanoseconds;

// Times as the console shows them: rounded from the exact value of the seconds as a double,
// as printf's "%.3f" and "%.2f" round it (1.0005 is a little below the half, 0.125 is
// exactly on it and goes to the even digit).
const struct {
    long long nanoseconds;
    const char* test_text;
    const char* run_text;
} kTimes[] = {
    {0, "0.000s", "0.00s"},
    {499'999, "0.000s", "0.00s"},
    {500'000, "0.001s", "0.00s"},
    {4'999'999, "0.005s", "0.00s"},
    {5'000'000, "0.005s", "0.01s"},
    {125'000'000, "0.125s", "0.12s"},
    {1'000'500'000, "1.000s", "1.00s"},
    {1'234'567'890, "1.235s", "1.23s"},
    {2'675'000'000, "2.675s", "2.67s"},
    {61'999'500'000, "61.999s", "62.00s"},
    {3'600'000'000'000, "3600.000s", "3600.00s"},
};

void expect_every_time_text() {
    for (const auto& time : kTimes) {
        SCOPED_TRACE(time.nanoseconds);
        EXPECT_EQ(test_time_text(nanoseconds(time.nanoseconds)), time.test_text);
        EXPECT_EQ(run_time_text(nanoseconds(time.nanoseconds)), time.run_text);
    }
}

// Sets the C locale to one that writes a decimal comma, for the test's duration; `name` is
// empty when the system has none.
class CommaLocale {
  public:
    CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        // glibc names, then the C runtime's names on Windows.
        for (const char* candidate :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"}) {
            if (std::setlocale(LC_ALL, candidate) != nullptr &&
                std::localeconv()->decimal_point == std::string(",")) {
                name_ = candidate;
                return;
            }
        }
        std::setlocale(LC_ALL, previous_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    const std::optional<std::string>& name() const { return name_; }

  private:
    std::string previous_;
    std::optional<std::string> name_;
};

TEST(TimeText, SecondsWithAFixedNumberOfDecimals) {
    expect_every_time_text();
}

TEST(TimeText, ADecimalPointInALocaleWithADecimalComma) {
    const CommaLocale locale;
    if (!locale.name())
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    // The locale is in force: the C library's formatting writes the comma.
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%.2f", 0.5);
    ASSERT_STREQ(formatted, "0,50") << *locale.name();
    expect_every_time_text();
}

}  // namespace
}  // namespace run_front_end
