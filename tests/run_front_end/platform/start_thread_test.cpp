// Threads started through the platform: they carry their name, and they tell that they
// ended inside their body once, whichever way they ended. A thread exit runs the clean-up on the
// thread itself; on Windows a thread the system ends with no clean-up at all is only seen from
// outside, by the join or by a look for its silent end.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform.h"

#ifdef _WIN32
// Reading a thread's name and ending a thread with no clean-up need the system's own calls;
// they come through the front end's single Windows header.
#include "windows_api.h"
#endif

namespace run_front_end::platform {
namespace {

// What `ended_early` saw: how often it ran, and on which thread the last time.
struct EndsTold {
    std::atomic<int> count{0};
    std::atomic<std::uint64_t> told_on{0};

    std::function<void()> recorder() {
        return [this] {
            told_on = current_thread_id();
            ++count;
        };
    }
};

// The calling thread's name as the system keeps it.
std::string name_of_this_thread() {
#ifdef _WIN32
    // Looked up, as the front end does: older headers do not declare it.
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    wchar_t* name = nullptr;
    if (get_description == nullptr || FAILED(get_description(GetCurrentThread(), &name)))
        return "<no name>";
    std::string narrow;
    for (const wchar_t* unit = name; *unit != L'\0'; ++unit)
        narrow += *unit < 0x80 ? static_cast<char>(*unit) : '?';
    LocalFree(name);
    return narrow;
#else
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
#endif
}

TEST(StartThread, TheThreadCarriesItsNameWhileTheBodyRuns) {
    std::string seen;
    ThreadStart started = start_thread("named_test", 0, [&seen] { seen = name_of_this_thread(); });
    ASSERT_TRUE(started.thread);
    started.thread->join();
    EXPECT_EQ(seen, "named_test");
}

TEST(ThreadEnd, ABodyThatReturnsIsNeverToldAsEndedEarly) {
    EndsTold ends;
    ThreadStart started = start_thread(
        "returns", 0, [] {}, ends.recorder());
    ASSERT_TRUE(started.thread);
    started.thread->join();
    started.thread->look_for_silent_end();
    EXPECT_EQ(ends.count, 0);
}

TEST(ThreadEnd, AThreadExitInsideTheBodyIsToldOnceOnTheThreadItself) {
    EndsTold ends;
    std::atomic<std::uint64_t> thread_id{0};
    ThreadStart started = start_thread(
        "exits", 0,
        [&thread_id] {
            thread_id = current_thread_id();
            pthread_exit(nullptr);
        },
        ends.recorder());
    ASSERT_TRUE(started.thread);
    started.thread->join();
    started.thread->look_for_silent_end();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(ends.told_on, thread_id);
}

#ifdef _WIN32

// Looks for the thread's silent end until it is told, for at most ten seconds.
void look_until_told(Thread& thread, const EndsTold& ends) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ends.count == 0 && std::chrono::steady_clock::now() < deadline) {
        thread.look_for_silent_end();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void end_without_clean_up() {
    TerminateThread(GetCurrentThread(), 0);
}

TEST(ThreadEnd, ASilentEndIsToldByTheJoinOnTheJoiningThread) {
    EndsTold ends;
    ThreadStart started = start_thread("ends silently", 0, &end_without_clean_up, ends.recorder());
    ASSERT_TRUE(started.thread);
    started.thread->join();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(ends.told_on, current_thread_id());
    started.thread->join();
    started.thread->look_for_silent_end();
    EXPECT_EQ(ends.count, 1);
}

TEST(ThreadEnd, ASilentEndIsToldByALookWithoutAJoin) {
    EndsTold ends;
    ThreadStart started = start_thread("ends silently", 0, &end_without_clean_up, ends.recorder());
    ASSERT_TRUE(started.thread);
    look_until_told(*started.thread, ends);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(ends.told_on, current_thread_id());
    started.thread->look_for_silent_end();
    started.thread->join();
    EXPECT_EQ(ends.count, 1);
}

#endif

TEST(ThreadEnd, ALookNeverWaitsForARunningThread) {
    EndsTold ends;
    std::atomic<bool> release{false};
    ThreadStart started = start_thread(
        "waits", 0,
        [&release] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        ends.recorder());
    ASSERT_TRUE(started.thread);
    started.thread->look_for_silent_end();  // returns at once, or this test never ends
    release = true;
    started.thread->join();
    EXPECT_EQ(ends.count, 0);
}

}  // namespace
}  // namespace run_front_end::platform
