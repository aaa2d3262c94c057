/*
 * Runs small bodies through run_passes, which repeats a body and logs one line for each pass, and
 * compares the log with the passes expected. Bodies take their values from choose(), which meets a
 * choice at the place of its call and returns the value whose turn it is in the running pass. The
 * tests combine choices with each other, with sections and with exceptions; the order of the log
 * lines is the order of the passes.
 */
#include "run_front_end/value_choices.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run_front_end/sections.h"
#include "section_pass_runs.h"
#include "section_passes.h"

namespace run_front_end {
namespace {

using Log = PassLog;

// Holds the ints behind the ChoiceValues interface. That interface is used for the size; at() is
// no override, so reading a value needs the concrete type.
class Numbers final : public detail::ChoiceValues {
  public:
    explicit Numbers(std::vector<int> numbers) : numbers_(std::move(numbers)) {}
    std::size_t size() const override { return numbers_.size(); }
    // Does not check the range: the index has to be below size().
    int at(std::size_t index) const { return numbers_[index]; }

  private:
    std::vector<int> numbers_;
};

// The value the running pass takes among `numbers`; `made` counts the makings.
int choose(std::vector<int> numbers, int* made = nullptr,
           SourcePlace where = SourcePlace::current()) {
    const detail::ValueChoice choice = detail::meet_choice(
        [&]() -> std::shared_ptr<detail::ChoiceValues> {
            if (made != nullptr)
                ++*made;
            // The maker captures `numbers` by reference, but Numbers gets a copy of its own, so
            // the values can be kept for later passes after this call has returned.
            return std::make_shared<Numbers>(numbers);
        },
        where);
    // The cast holds because the maker above creates nothing but Numbers.
    return static_cast<const Numbers&>(*choice.values).at(choice.index);
}

TEST(ValueChoicesTest, EachValueIsOnePassAndTheValuesAreMadeOnce) {
    int made = 0;
    const Log log = run_passes([&](std::string& line) {
        line += std::to_string(choose({1, 2, 3}, &made));
    });
    EXPECT_EQ(log, (Log{"1", "2", "3"}));
    EXPECT_EQ(made, 1);
}

// Works like nested loops: the first choice moves on when the second has run through 7, 8 and 9,
// which makes 2 * 3 = 6 passes.
TEST(ValueChoicesTest, TwoChoicesRunEveryPairTheLaterOneFastest) {
    const Log log = run_passes([](std::string& line) {
        line += std::to_string(choose({1, 2}));
        line += std::to_string(choose({7, 8, 9}));
    });
    EXPECT_EQ(log, (Log{"17", "18", "19", "27", "28", "29"}));
}

// Each pass runs the body from its top, so "top" is in all three lines, but section b, outside the
// choice, runs once and not once per value.
TEST(ValueChoicesTest, AChoiceInsideASectionRepeatsThatSectionOnly) {
    const Log log = run_passes([](std::string& line) {
        line += "top";
        SECTION("a") {
            line += " a" + std::to_string(choose({1, 2}));
        }
        SECTION("b") {
            line += " b";
        }
    });
    EXPECT_EQ(log, (Log{"top a1", "top a2", "top b"}));
}

// The choice stands outside both sections, so they multiply: 2 values * 2 sections = 4 passes.
TEST(ValueChoicesTest, SectionsAfterAChoiceRunForEachValue) {
    const Log log = run_passes([](std::string& line) {
        line += std::to_string(choose({1, 2}));
        SECTION("a") {
            line += " a";
        }
        SECTION("b") {
            line += " b";
        }
    });
    EXPECT_EQ(log, (Log{"1 a", "1 b", "2 a", "2 b"}));
}

// The inner list depends on the outer value: {0} for 1 and {0, 1} for 2. So it is made twice, once
// per outer value, and gives 1 + 2 = 3 passes.
TEST(ValueChoicesTest, AChoiceInsideAnothersValueIsMadeAnewForEachValue) {
    int made = 0;
    const Log log = run_passes([&](std::string& line) {
        const int outer = choose({1, 2});
        std::vector<int> below;
        for (int i = 0; i < outer; ++i)
            below.push_back(i);
        line += std::to_string(outer) + ":" + std::to_string(choose(below, &made));
    });
    EXPECT_EQ(log, (Log{"1:0", "2:0", "2:1"}));
    EXPECT_EQ(made, 2);
}

// The value is logged before the throw, so the second line is "2" without " done", and the pass
// for 3 still follows.
TEST(ValueChoicesTest, AStopOnOneValueEndsItsPassOnly) {
    const Log log = run_passes([](std::string& line) {
        const int value = choose({1, 2, 3});
        line += std::to_string(value);
        if (value == 2)
            throw std::runtime_error("stop");
        line += " done";
    });
    EXPECT_EQ(log, (Log{"1 done", "2", "3 done"}));
}

// The first pass stops before it meets the choice, so no values are known that could call for
// another pass. A second pass would not throw and would add a line with a number.
TEST(ValueChoicesTest, AStopBeforeAnyChoiceEndsThePasses) {
    int passes = 0;
    const Log log = run_passes([&](std::string& line) {
        ++passes;
        if (passes == 1)
            throw std::runtime_error("stop");
        line += std::to_string(choose({1, 2}));
    });
    EXPECT_EQ(log, (Log{""}));
}

TEST(ValueChoicesTest, FailureReportsNameSectionsOnly) {
    std::string path;
    run_passes([&](std::string&) {
        SECTION("outer") {
            // A single value keeps this to one pass; the choice sits between the two sections to
            // show that it adds nothing to the path.
            static_cast<void>(choose({1}));
            SECTION("inner") {
                path = this_thread::section_passes()->path();
            }
        }
    });
    EXPECT_EQ(path, "outer / inner");
}

// The new thread is not run by run_passes, so nothing would repeat the body for 6.
TEST(ValueChoicesTest, AThreadWithoutPassesTakesTheFirstValue) {
    int value = 0;
    std::thread([&] { value = choose({5, 6}); }).join();
    EXPECT_EQ(value, 5);
}

}  // namespace
}  // namespace run_front_end
