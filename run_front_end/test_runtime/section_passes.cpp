#include "section_passes.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "run_front_end/sections.h"

namespace run_front_end {

// Where a section stands and its text: what tells sections apart, with the ordinal.
struct SectionPlace {
    std::string text;
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool choice = false;  // a value choice, not a section

    bool operator==(const SectionPlace&) const = default;
};

// A section as the passes know it. Its children are kept in the order they were first met.
struct SectionPasses::Node {
    SectionPlace place;
    std::size_t ordinal = 0;  // how many times the same section came before it in its parent
    bool done = false;
    // Whether a visit reached the end of its block: a visit that a stop or an exception left
    // early did not meet the sections after that point, which may not be known yet.
    bool seen_whole = false;
    std::vector<std::unique_ptr<Node>> children;
    // The sections met on this visit of the node, each with the times it was met.
    std::vector<std::pair<SectionPlace, std::size_t>> met;
    // A value choice and each of its values are nodes too, open until the section they stand
    // in is left: the choice's children are its values, made when it is met first.
    bool held = false;
    std::shared_ptr<detail::ChoiceValues> values;

    // The times the section was met before on this visit; counts this meeting.
    std::size_t meet(const SectionPlace& section) {
        for (auto& [known, times] : met) {
            if (known == section)
                return times++;
        }
        met.emplace_back(section, 1);
        return 0;
    }
    bool all_children_done() const {
        return std::all_of(children.begin(), children.end(),
                           [](const std::unique_ptr<Node>& child) { return child->done; });
    }
    bool finished() const { return seen_whole && all_children_done(); }
};

SectionPasses::SectionPasses() = default;

SectionPasses::~SectionPasses() = default;

bool SectionPasses::enter(std::string_view text, std::string_view file, std::uint32_t line,
                          std::uint32_t column) {
    // The tree is made with the test's first section: most tests have none.
    if (!root_) {
        root_ = std::make_unique<Node>();
        open_.push_back(root_.get());
    }
    Node& parent = *open_.back();
    SectionPlace section{std::string(text), file, line, column};
    // A section in a loop is another one on each iteration.
    const std::size_t ordinal = parent.meet(section);
    Node* child = nullptr;
    for (const std::unique_ptr<Node>& known : parent.children) {
        if (known->ordinal == ordinal && known->place == section) {
            child = known.get();
            break;
        }
    }
    if (child == nullptr) {
        parent.children.push_back(std::make_unique<Node>());
        child = parent.children.back().get();
        child->place = std::move(section);
        child->ordinal = ordinal;
    }
    unwound_path_.clear();
    if (child->done || leaf_finished_)
        return false;
    child->met.clear();
    open_.push_back(child);
    return true;
}

detail::ValueChoice SectionPasses::choose(
    const std::function<std::shared_ptr<detail::ChoiceValues>()>& make, std::string_view file,
    std::uint32_t line, std::uint32_t column) {
    if (!root_) {
        root_ = std::make_unique<Node>();
        open_.push_back(root_.get());
    }
    Node& parent = *open_.back();
    SectionPlace place{std::string(), file, line, column, true};
    const std::size_t ordinal = parent.meet(place);
    Node* choice = nullptr;
    for (const std::unique_ptr<Node>& known : parent.children) {
        if (known->ordinal == ordinal && known->place == place) {
            choice = known.get();
            break;
        }
    }
    if (choice == nullptr) {
        parent.children.push_back(std::make_unique<Node>());
        choice = parent.children.back().get();
        choice->place = std::move(place);
        choice->ordinal = ordinal;
        choice->held = true;
        choice->values = make();
        // Its values are known at once: the choice is seen whole when it is made.
        choice->seen_whole = true;
        const std::size_t count = choice->values ? choice->values->size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            choice->children.push_back(std::make_unique<Node>());
            choice->children.back()->held = true;
            choice->children.back()->ordinal = i;
        }
        choice->done = count == 0;
    }
    unwound_path_.clear();
    std::size_t index = 0;
    while (index < choice->children.size() && choice->children[index]->done)
        ++index;
    // After the pass's leaf, or with every value run, the pass takes a value and tracks
    // nothing: no section after this point is entered on it.
    if (choice->done || leaf_finished_)
        return {choice->values, index < choice->children.size() ? index : 0};
    Node* value = choice->children[index].get();
    choice->met.clear();
    value->met.clear();
    open_.push_back(choice);
    open_.push_back(value);
    return {choice->values, index};
}

void SectionPasses::leave_node(bool by_exception) {
    Node& node = *open_.back();
    open_.pop_back();
    if (by_exception && !leaf_finished_) {
        // Stopped in its own code: the sections it did not reach yet could not be reached on
        // a later pass either. That ends the pass's leaf.
        node.done = true;
        leaf_finished_ = true;
    } else {
        if (!by_exception)
            node.seen_whole = true;
        node.done = node.finished();
        // A section whose last child finished on an earlier pass is no leaf of this one: the
        // pass goes on to enter one.
        if (node.done && node.children.empty())
            leaf_finished_ = true;
    }
    if (node.done)
        progressed_ = true;
}

void SectionPasses::leave_choices(bool by_exception) {
    while (open_.size() > 1 && open_.back()->held)
        leave_node(by_exception);
}

void SectionPasses::leave(bool by_exception) {
    leave_choices(by_exception);
    if (open_.size() < 2)
        return;
    if (!by_exception)
        unwound_path_.clear();
    else if (unwound_path_.empty())
        unwound_path_ = path();  // the innermost section the exception leaves
    leave_node(by_exception);
}

bool SectionPasses::next_pass(bool ended_by_exception) {
    if (!root_)
        return false;  // no section: the one pass is the test
    leave_choices(ended_by_exception);
    open_.assign(1, root_.get());
    if (!ended_by_exception)
        root_->seen_whole = true;
    const bool another =
        !root_->finished() && progressed_ && !(ended_by_exception && !leaf_finished_);
    leaf_finished_ = false;
    progressed_ = false;
    unwound_path_.clear();
    root_->met.clear();
    return another;
}

std::string SectionPasses::path() const {
    std::string joined;
    bool first = true;
    for (std::size_t i = 1; i < open_.size(); ++i) {
        if (open_[i]->held)
            continue;  // a choice or its value: no section
        if (!first)
            joined += " / ";
        first = false;
        joined += open_[i]->place.text;
    }
    return joined;
}

namespace this_thread {
namespace {
thread_local SectionPasses* t_section_passes = nullptr;
}  // namespace

SectionPasses* section_passes() {
    return t_section_passes;
}

SectionPassesInUse::SectionPassesInUse(SectionPasses& passes) : previous_(t_section_passes) {
    t_section_passes = &passes;
}

SectionPassesInUse::~SectionPassesInUse() {
    t_section_passes = previous_;
}
}  // namespace this_thread

namespace detail {

SectionVisit::SectionVisit(std::string_view text, SourcePlace where) {
    SectionPasses* passes = this_thread::section_passes();
    if (passes == nullptr) {
        entered_ = true;
        return;
    }
    entered_ = passes->enter(text, where.file_name(), where.line(), where.column());
    tracked_ = entered_;
    exceptions_at_entry_ = std::uncaught_exceptions();
}

SectionVisit::~SectionVisit() {
    if (!tracked_)
        return;
    if (SectionPasses* passes = this_thread::section_passes())
        passes->leave(std::uncaught_exceptions() > exceptions_at_entry_);
}

}  // namespace detail
}  // namespace run_front_end

namespace run_front_end::detail {

ValueChoice meet_choice(const std::function<std::shared_ptr<ChoiceValues>()>& make,
                        SourcePlace where) {
    SectionPasses* passes = this_thread::section_passes();
    if (passes == nullptr)
        return {make(), 0};
    return passes->choose(make, where.file_name(), where.line(), where.column());
}

}  // namespace run_front_end::detail
