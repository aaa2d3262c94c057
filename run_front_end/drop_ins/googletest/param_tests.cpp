// Value-parameterised and typed tests: the TEST_Ps and INSTANTIATE_TEST_SUITE_Ps of every
// file are collected while the program starts, and matched once all are known.

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "registered_tests.h"
#include "run_front_end/test_registration.h"

namespace testing::internal {
namespace {

// Pairs each parameterised test with each instantiation of its suite and registers one test per
// value. The two add functions fill one mutex-guarded registry while the program starts;
// register_param_tests then copies it, makes the values, checks their names and hands each
// combination to register_test. It has to run after the last add, because a pattern or
// instantiation added later is stored but never registered. The two functions at the end only
// handle text: they split and build names for the typed-test templates.
struct ParamRegistry {
    std::mutex lock;
    std::vector<ParamPattern> patterns;
    std::vector<ParamInstantiation> instantiations;
    bool registered = false;
};

// Made on first use, so adds from other files' static initialisers find it ready in whatever order
// those run, and never destroyed, so it stays valid during exit.
ParamRegistry& param_registry() {
    static ParamRegistry* const instance = new ParamRegistry();
    return *instance;
}

// GoogleTest's rule for a generated name: letters, digits and underscores only.
bool is_valid_name(const std::string& name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

std::string place_text(const TestPlace& place) {
    return std::string(place.file) + ":" + std::to_string(place.line);
}

}  // namespace

void add_param_pattern(ParamPattern pattern) {
    ParamRegistry& r = param_registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.patterns.push_back(std::move(pattern));
}

void add_param_instantiation(ParamInstantiation instantiation) {
    ParamRegistry& r = param_registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.instantiations.push_back(std::move(instantiation));
}

void register_param_tests() {
    ParamRegistry& r = param_registry();
    std::vector<ParamPattern> patterns;
    std::vector<ParamInstantiation> instantiations;
    {
        // The flag and the copies are taken under one lock, so two callers cannot both register.
        // The generators below run unlocked, so one that adds to the registry does not deadlock.
        const std::lock_guard<std::mutex> guard(r.lock);
        if (r.registered)
            return;
        r.registered = true;
        patterns = r.patterns;
        instantiations = r.instantiations;
    }
    for (const ParamInstantiation& instantiation : instantiations) {
        std::vector<NamedValue> values;
        try {
            values = instantiation.values();
        } catch (...) {
            ::run_front_end::detail::note_start_up_error(
                "the values of INSTANTIATE_TEST_SUITE_P(" + instantiation.prefix + ", " +
                instantiation.suite + ") at " + place_text(instantiation.place) +
                " could not be made: the generator threw");
            // A generator that throws loses only its own instantiation; the others are still
            // registered.
            continue;
        }
        std::set<std::string> seen;
        for (const NamedValue& value : values) {
            // The insertion fails for a repeat: with names a, b, a the third is reported. The
            // first bad name ends the check, so an instantiation notes at most one such error.
            if (!is_valid_name(value.name) || !seen.insert(value.name).second) {
                ::run_front_end::detail::note_start_up_error(
                    "INSTANTIATE_TEST_SUITE_P(" + instantiation.prefix + ", " +
                    instantiation.suite + ") at " + place_text(instantiation.place) +
                    " names a value `" + value.name +
                    "`: a name is made of letters, digits and underscores, and unique");
                break;
            }
        }
        const std::string suite = instantiation.prefix.empty()
                                      ? instantiation.suite
                                      : instantiation.prefix + "/" + instantiation.suite;
        for (const ParamPattern& pattern : patterns) {
            if (pattern.suite != instantiation.suite)
                continue;
            for (const NamedValue& value : values) {
                const auto set_param = instantiation.set_param;
                const std::shared_ptr<const void> param = value.value;
                const std::function<Test*()>& make = pattern.make;
                // The lambda copies the function, not the reference, and shares ownership of the
                // value, so both outlive this function's local vectors.
                register_test(
                    suite, pattern.name + "/" + value.name, pattern.steps,
                    [set_param, param, make] {
                        // Set before the object is made, on the thread that runs the test, so that
                        // the fixture's constructor already finds its parameter.
                        set_param(param.get());
                        return make();
                    },
                    pattern.place);
            }
        }
    }
}

// Keeps the written order, which register_pattern_for relies on when it pairs names with test
// classes by index. "A, B" gives A and B; the last name has no comma after it and is added after
// the loop.
std::vector<std::string> split_test_names(std::string_view written) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : written) {
        if (c == ',') {
            names.push_back(name);
            name.clear();
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            name += c;
        }
    }
    names.push_back(name);
    return names;
}

std::string typed_suite_name(const char* prefix, const char* suite, const std::string& type_name) {
    const std::string prefix_text(prefix);
    return (prefix_text.empty() ? std::string() : prefix_text + "/") + suite + "/" + type_name;
}

}  // namespace testing::internal
