#pragma once

// Value choices: a point of a test's body that takes one of several values, each on its own
// pass. The passes of the body (sections.h) take every value of a choice in turn, as they
// enter every leaf of the sections: a choice met inside a section repeats that section for
// each value, two choices one after the other run for every pair of values, and a choice met
// inside another one's value is made anew for each of them. The values are made the first
// time the pass meets the choice on its path and kept for the passes after; the choice stays
// open to the end of the section (or the body) it stands in. Drop-ins build their generators
// on it; suites use sections.

#include <cstddef>
#include <functional>
#include <memory>

#include "run_front_end/source_location.h"

namespace run_front_end::detail {

// The values of a choice, as its maker keeps them.
class ChoiceValues {
  public:
    virtual ~ChoiceValues() = default;
    virtual std::size_t size() const = 0;
};

// The values of the choice met now and the index the running pass takes among them. A choice
// without values takes index 0 of nothing: its maker's caller says what that means.
struct ValueChoice {
    std::shared_ptr<ChoiceValues> values;
    std::size_t index = 0;
};

// Meets the choice standing at `where`: `make` makes its values when the pass meets it first
// on its path. On a thread that runs no passes (one a test started) every meeting makes the
// values and takes the first.
ValueChoice meet_choice(const std::function<std::shared_ptr<ChoiceValues>()>& make,
                        SourcePlace where = SourcePlace::current());

}  // namespace run_front_end::detail
