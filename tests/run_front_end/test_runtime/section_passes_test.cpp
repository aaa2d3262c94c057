/*
 * Runs small test bodies in passes and compares what each pass wrote with the expected log. A log
 * entry shows which sections one pass entered, and the number of entries shows how many passes
 * there were. A pass enters one leaf section with the sections around it and skips the rest, while
 * code outside the sections runs again on each pass. The state of the passes is found through the
 * current thread, so a body on another thread sees none of it.
 */
#include "section_passes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run_front_end/sections.h"
#include "section_pass_runs.h"

namespace run_front_end {
namespace {

using Log = PassLog;

// There are three leaves, so three passes: `a` is entered twice, once for each of its children,
// and `b` has its turn when `a` has none left.
TEST(SectionPassesTest, NestedLeavesEachGetOnePassWithTheSharedCode) {
    const Log log = run_passes([](std::string& line) {
        line += "top";
        SECTION("a") {
            line += " a";
            SECTION("a1") {
                line += " a1";
            }
            SECTION("a2") {
                line += " a2";
            }
        }
        SECTION("b") {
            line += " b";
        }
        line += " end";
    });
    EXPECT_EQ(log, (Log{"top a a1 end", "top a a2 end", "top b end"}));
}

TEST(SectionPassesTest, NoSectionsIsOnePass) {
    EXPECT_EQ(run_passes([](std::string& line) { line += "body"; }), Log{"body"});
}

TEST(SectionPassesTest, ASectionInALoopRunsOncePerIterationAndAStopEndsOnlyItsPass) {
    const Log log = run_passes([](std::string& line) {
        for (int entry = 0; entry < 4; ++entry) {
            // One SECTION met four times in a pass counts as four, one for each iteration.
            SECTION("entry") {
                line += std::to_string(entry);
                // The number is written before the throw, so the log still holds "2". Iteration 3
                // is not reached on this pass and gets the next one.
                if (entry == 2)
                    throw std::runtime_error("stop");
            }
        }
    });
    EXPECT_EQ(log, (Log{"0", "1", "2", "3"}));
}

TEST(SectionPassesTest, TwoSectionsWithOneTextAreTwo) {
    const Log log = run_passes([](std::string& line) {
        SECTION("step") {
            line += "first";
        }
        SECTION("step") {
            line += "second";
        }
    });
    EXPECT_EQ(log, (Log{"first", "second"}));
}

TEST(SectionPassesTest, AStopBeforeAnySectionEndsThePasses) {
    const Log log = run_passes([](std::string& line) {
        line += "shared";
        // No section has been met yet, so there is none to make another pass for.
        throw std::runtime_error("stop");
        SECTION("never") {
            line += " never";
        }  // NOLINT: unreachable by design
    });
    EXPECT_EQ(log, Log{"shared"});
}

// A stop ends its pass before the sections after it were met: they still run, on later
// passes. One in a section's own code, before any leaf, gives up that section's children.
TEST(SectionPassesTest, AStopLeavesNoLaterSectionUnrun) {
    const Log stop_in_first_leaf = run_passes([](std::string& line) {
        SECTION("x") {
            line += "x";
            throw std::runtime_error("stop");
        }
        SECTION("y") {
            line += "y";
        }
    });
    EXPECT_EQ(stop_in_first_leaf, (Log{"x", "y"}));

    const Log stop_in_a_parent = run_passes([](std::string& line) {
        SECTION("a") {
            line += "a";
            // This holds on each pass that gets here, since "a" was just appended.
            if (!line.empty())
                throw std::runtime_error("stop");
            SECTION("a1") {
                line += " a1";
            }
        }
        SECTION("b") {
            line += "b";
        }
    });
    // Child a1 was never met, so `a` counts as done and `b` comes next.
    EXPECT_EQ(stop_in_a_parent, (Log{"a", "b"}));

    const Log stop_in_every_leaf = run_passes([](std::string& line) {
        line += "[";
        SECTION("p") {
            SECTION("p1") {
                throw std::runtime_error("stop");
            }
            SECTION("p2") {
                throw std::runtime_error("stop");
            }
        }
        SECTION("q") {
            line += "q";
        }
        line += "]";
    });
    // Pass 1 stops in p1 before p2 is met, pass 2 skips p1 and stops in p2, and pass 3 skips `p`
    // and runs `q`. Only the third gets as far as the closing bracket.
    EXPECT_EQ(stop_in_every_leaf, (Log{"[", "[", "[q]"}));
}

TEST(SectionPassesTest, ASectionThatIsNotMetAgainEndsThePasses) {
    int pass = 0;
    const Log log = run_passes([&pass](std::string& line) {
        ++pass;
        SECTION("first") {
            line += "first";
        }
        // Pass 1 meets this section but is already spent on "first". Pass 2 is made for it, does
        // not meet it and enters nothing, which gives the empty entry and must not lead to a third
        // pass.
        if (pass == 1) {
            SECTION("only on the first pass") {
                line += "never entered";
            }
        }
    });
    EXPECT_EQ(log, (Log{"first", ""}));
}

TEST(SectionPassesTest, PathNamesTheOpenSections) {
    std::vector<std::string> paths;
    run_passes([&paths](std::string&) {
        SECTION("outer") {
            SECTION("inner") {
                paths.push_back(this_thread::section_passes()->path());
            }
        }
        // Both sections are closed again here, so the path is empty.
        paths.push_back(this_thread::section_passes()->path());
    });
    EXPECT_EQ(paths, (std::vector<std::string>{"outer / inner", ""}));
}

TEST(SectionPassesTest, OnAThreadWithoutPassesASectionIsAPlainBlock) {
    int entered = 0;
    // The new thread has no passes in use, so both blocks run in one go. It is joined before
    // `entered` is read.
    std::thread([&entered] {
        SECTION("one") {
            ++entered;
        }
        SECTION("two") {
            ++entered;
        }
    }).join();
    EXPECT_EQ(entered, 2);
}

}  // namespace
}  // namespace run_front_end
