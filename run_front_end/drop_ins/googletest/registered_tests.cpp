// Every GoogleTest test as a test of the run front end: its runner makes the test object on
// the test's thread and runs it as GoogleTest does. Suites are set up lazily, once, by the
// first of their tests to start (tests run on parallel threads, so no other moment is sound),
// and torn down once at the end of the run, after the last test, in the reverse order of their
// set-ups; then the environments are torn down, in the reverse order of their set-ups before
// the first test.

#include "registered_tests.h"

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "gtest/gtest.h"
#include "run_front_end/test_registration.h"
#include "test_state.h"

namespace testing {

Test::~Test() = default;

namespace internal {
namespace {

struct SuiteRecord {
    SuiteSteps steps;
    std::once_flag set_up_once;
};

struct Entry {
    std::function<Test*()> make;
    SuiteRecord* suite = nullptr;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<SuiteRecord>> suites;
    std::deque<Entry> entries;
    std::vector<RegisteredName> names;
    std::vector<SuiteRecord*> set_up_order;
    std::vector<std::unique_ptr<Environment>> environments;
};

Registry& registry() {
    static Registry* const instance = new Registry();  // never destroyed: tests outlive main
    return *instance;
}

bool is_disabled(std::string_view name) {
    return name.starts_with("DISABLED_") || name.find("/DISABLED_") != std::string_view::npos;
}

void set_up_suite(SuiteRecord& suite) {
    std::exception_ptr thrown;
    std::call_once(suite.set_up_once, [&] {
        {
            Registry& r = registry();
            const std::lock_guard<std::mutex> guard(r.lock);
            r.set_up_order.push_back(&suite);
        }
        try {
            suite.steps.set_up();
        } catch (...) {
            thrown = std::current_exception();
            if (!thrown)
                throw;
        }
    });
    // Only the test that ran the set-up ends with what it threw.
    if (thrown)
        std::rethrow_exception(thrown);
}

}  // namespace

// Calls the members GoogleTest's runner calls: SetUp, the body unless the set-up failed
// fatally, and TearDown whatever way they ended. An exception leaving the tear-down ends the
// test only when nothing else did; an exception of no C++ type (the thread's end) goes on.
struct TestAccess {
    static void run(Test& test) {
        std::exception_ptr first_end;
        try {
            test.SetUp();
            if (!Test::HasFatalFailure())
                test.TestBody();
        } catch (...) {
            first_end = std::current_exception();
            if (!first_end)
                throw;
        }
        try {
            test.TearDown();
        } catch (...) {
            if (!first_end || !std::current_exception())
                throw;
        }
        if (first_end)
            std::rethrow_exception(first_end);
    }
};

namespace {

::run_front_end::RunnerOutcome run_entry(const void* argument) {
    const Entry& entry = *static_cast<const Entry*>(argument);
    thread_test_state() = TestState{};
    set_up_suite(*entry.suite);
    const std::unique_ptr<Test> test(entry.make());
    TestAccess::run(*test);
    return ::run_front_end::check_termination(0);
}

void set_up_environments() {
    Registry& r = registry();
    for (const std::unique_ptr<Environment>& environment : r.environments)
        environment->SetUp();
}

void tear_down_suites_and_environments() {
    Registry& r = registry();
    std::vector<SuiteRecord*> suites;
    {
        const std::lock_guard<std::mutex> guard(r.lock);
        suites = r.set_up_order;
    }
    for (auto suite = suites.rbegin(); suite != suites.rend(); ++suite)
        (*suite)->steps.tear_down();
    for (auto environment = r.environments.rbegin(); environment != r.environments.rend();
         ++environment)
        (*environment)->TearDown();
}

[[maybe_unused]] const bool environments_registered =
    ::run_front_end::detail::register_suite_step(::run_front_end::detail::SuiteStep::SetUp,
                                                 &set_up_environments) &&
    ::run_front_end::detail::register_suite_step(::run_front_end::detail::SuiteStep::TearDown,
                                                 &tear_down_suites_and_environments);

}  // namespace

void register_test(const std::string& suite, const std::string& name, SuiteSteps steps,
                   std::function<Test*()> make, TestPlace place) {
    Registry& r = registry();
    const Entry* entry = nullptr;
    std::string_view test_name;
    {
        const std::lock_guard<std::mutex> guard(r.lock);
        std::unique_ptr<SuiteRecord>& record = r.suites[suite];
        if (!record) {
            record = std::make_unique<SuiteRecord>();
            record->steps = steps;
        }
        entry = &r.entries.emplace_back(Entry{std::move(make), record.get()});
    }
    test_name = ::run_front_end::detail::keep_name(suite + "::" + name);
    std::string path;
    for (const char* c = place.file; *c != '\0'; ++c)
        path += ::run_front_end::reported_path_char(*c);
    const ::run_front_end::TestDescriptor test = ::run_front_end::registered_test(
        test_name,
        is_disabled(suite) || is_disabled(name) ? ::run_front_end::ignored()
                                                : ::run_front_end::plain_test(),
        ::run_front_end::TestRunner::with_argument(&run_entry, entry),
        ::run_front_end::TestKind::Unit, ::run_front_end::detail::keep_name(std::move(path)),
        place.line > 0 ? static_cast<std::uint32_t>(place.line) : 0, 0);
    ::run_front_end::detail::register_marked_test(test);
    const std::lock_guard<std::mutex> guard(r.lock);
    r.names.push_back(RegisteredName{suite + "." + name, test_name});
}

std::vector<RegisteredName> registered_names() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    return r.names;
}

}  // namespace internal

Environment* AddGlobalTestEnvironment(Environment* environment) {
    internal::Registry& r = internal::registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.environments.emplace_back(environment);
    return environment;
}

}  // namespace testing
