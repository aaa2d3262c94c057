#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform.h"

namespace run_front_end::platform {
namespace {

// What a thread_local object found when its destructor ran.
struct Found {
    bool destroyed = false;
    bool storage_intact = false;  // the thread's thread_local variables were still its own
    std::string text;
};

// The address of the thread's RecordsItsEnd, kept in another thread_local variable.
thread_local const void* t_recorder = nullptr;

// Records at its thread's end whether its storage and the thread's other thread_local
// variables were still there, and the text it holds (long enough to live on the heap).
struct RecordsItsEnd {
    Found* found = nullptr;
    std::string text;

    ~RecordsItsEnd() {
        if (found == nullptr)
            return;
        found->destroyed = true;
        // Storage already freed would give the thread fresh, empty thread_local variables.
        found->storage_intact = t_recorder == this;
        if (found->storage_intact)
            found->text = text;
    }
};

// The thread body: a thread_local variable read first, then a thread_local object with a
// destructor made (the order that freed the objects' storage before their destructors ran).
void hold_a_recorder(Found* found) {
    thread_local RecordsItsEnd recorder;
    t_recorder = &recorder;
    recorder.found = found;
    recorder.text = "the recorder's text, too long to be kept inside the string itself";
}

const std::string kText = "the recorder's text, too long to be kept inside the string itself";

TEST(ThreadLocalDestruction, RunsOnIntactStorageOnTheCppRuntimesThreads) {
    prepare_thread_local_destruction();
    Found found;
    std::thread([&found] {
        t_recorder = nullptr;
        hold_a_recorder(&found);
    }).join();
    EXPECT_TRUE(found.destroyed);
    EXPECT_TRUE(found.storage_intact);
    EXPECT_EQ(found.text, kText);
}

TEST(ThreadLocalDestruction, RunsOnIntactStorageOnStartThreadsThreads) {
    prepare_thread_local_destruction();
    Found found;
    ThreadStart started = start_thread("recorder", 0, [&found] {
        t_recorder = nullptr;
        hold_a_recorder(&found);
    });
    ASSERT_TRUE(started.thread);
    started.thread->join();
    EXPECT_TRUE(found.destroyed);
    EXPECT_TRUE(found.storage_intact);
    EXPECT_EQ(found.text, kText);
}

}  // namespace
}  // namespace run_front_end::platform
