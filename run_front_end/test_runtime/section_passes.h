#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run_front_end/value_choices.h"

namespace run_front_end {

// The sections of one test's body and the passes through it: which section the running pass
// enters, and whether another pass is needed. One per test, on its worker's thread.
class SectionPasses {
  public:
    SectionPasses();
    ~SectionPasses();
    SectionPasses(const SectionPasses&) = delete;
    SectionPasses& operator=(const SectionPasses&) = delete;

    // Whether the pass enters the section met now inside the current one; it becomes the
    // current one when entered.
    bool enter(std::string_view text, std::string_view file, std::uint32_t line,
               std::uint32_t column);
    // The index the pass takes among the values of the choice met now inside the current
    // section (value_choices.h), with the values `make` made when the pass met it first on
    // this path. The choice and its value stay open until the current section is left.
    detail::ValueChoice choose(const std::function<std::shared_ptr<detail::ChoiceValues>()>& make,
                               std::string_view file, std::uint32_t line, std::uint32_t column);
    // Leaves the current section; `by_exception` when a stop or an exception leaves it.
    void leave(bool by_exception);
    // Ends the running pass; true when another pass must run for a leaf not yet run. A pass
    // that ended by an exception before any leaf finished ends the passes: no leaf after it
    // could be reached.
    bool next_pass(bool ended_by_exception);

    // The texts of the sections the pass is in, outermost first, joined by " / ".
    std::string path() const;
    // The path the pass was in where the last exception left its sections; empty when the pass
    // went on normally since.
    const std::string& unwound_path() const { return unwound_path_; }

  private:
    struct Node;
    // Leaves the choices open in the current section, innermost first.
    void leave_choices(bool by_exception);
    void leave_node(bool by_exception);
    std::unique_ptr<Node> root_;  // made when the first section is met
    std::vector<Node*> open_;     // the sections the pass is in, the root first
    bool leaf_finished_ = false;
    bool progressed_ = false;  // a section was finished, or given up, in this pass
    std::string unwound_path_;
};

namespace this_thread {
// The section passes of the test the calling thread runs, null when it runs none.
SectionPasses* section_passes();
// Makes `passes` the calling thread's while it lives.
class SectionPassesInUse {
  public:
    explicit SectionPassesInUse(SectionPasses& passes);
    ~SectionPassesInUse();
    SectionPassesInUse(const SectionPassesInUse&) = delete;
    SectionPassesInUse& operator=(const SectionPassesInUse&) = delete;

  private:
    SectionPasses* previous_;
};
}  // namespace this_thread

}  // namespace run_front_end
