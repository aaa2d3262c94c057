/*
 * Finds the directories for files: a temporary one made on demand, and the one for undeclared
 * outputs. Both lookups start from the calling thread's test record. With a record, its temp_dir
 * gets a callback that makes a fresh directory under the root it is given; without one, such
 * callers share a single directory for the whole process.
 */
#include "run_front_end/test_files.h"

#include <atomic>
#include <string>

#include "platform.h"
#include "thread_context.h"

namespace run_front_end {
namespace {

// Going through char8_t makes the path constructor read the bytes as UTF-8; from plain char,
// Windows would use its active code page.
std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A name for a directory from a test's name: letters, digits, "-" and "_" kept, the rest "_".
std::string directory_name(std::string_view test_name) {
    std::string name;
    for (const char c : test_name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        // Works byte by byte, so "a::b c" becomes "a__b_c" and a two-byte UTF-8 character becomes
        // two underscores.
        name += kept ? c : '_';
    }
    return name;
}

// A directory under `root` that did not exist before, named from `name`.
std::filesystem::path make_fresh_directory(const std::filesystem::path& root,
                                           const std::string& name) {
    static std::atomic<std::uint64_t> next{0};
    const std::string stamp = std::to_string(platform::monotonic_nanoseconds());
    std::filesystem::create_directories(root);
    for (;;) {
        const std::filesystem::path candidate =
            root / path_from_utf8(name + "-" + stamp + "-" + std::to_string(next.fetch_add(1)));
        // False without an exception means that the directory already exists, so the loop tries
        // the next number; other failures throw and end it.
        if (std::filesystem::create_directory(candidate))
            return candidate;
    }
}

}  // namespace

std::filesystem::path test_temp_dir() {
    TestRecord* test = this_thread::test();
    if (test == nullptr) {
        static const std::filesystem::path own =
            make_fresh_directory(std::filesystem::temp_directory_path(), "run_front_end-process");
        return own;
    }
    return test->temp_dir([&](const std::string& root) {
        const std::filesystem::path base =
            root.empty() ? std::filesystem::temp_directory_path() : path_from_utf8(root);
        return make_fresh_directory(base, directory_name(test->descriptor().name));
    });
}

std::filesystem::path undeclared_outputs_dir() {
    const TestRecord* test = this_thread::test();
    // An empty path tells the caller that there is no such directory.
    if (test == nullptr || test->file_roots().undeclared_outputs.empty())
        return {};
    return path_from_utf8(test->file_roots().undeclared_outputs);
}

}  // namespace run_front_end
