// The reader and the expander against the machine's own terminfo database, with the
// system's tput (an independent implementation of the same format and language) as the
// oracle. POSIX only: it needs the database and tput.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "terminfo_description.h"
#include "terminfo_expansion.h"

namespace run_front_end {
namespace {

namespace fs = std::filesystem;

const char* const kDatabaseRoots[] = {"/usr/share/terminfo", "/lib/terminfo"};

struct Entry {
    std::string root;
    std::string name;
    fs::path file;
};

// Every description file under the database roots, once per file (a name that is a link
// to a file already listed is left out).
std::vector<Entry> database_entries() {
    std::vector<Entry> entries;
    std::set<fs::path> seen;
    for (const char* root : kDatabaseRoots) {
        std::error_code error;
        if (!fs::is_directory(root, error))
            continue;
        std::vector<fs::path> files;
        for (const auto& item : fs::recursive_directory_iterator(root, error)) {
            if (item.is_regular_file(error))
                files.push_back(item.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (seen.insert(fs::canonical(file, error)).second)
                entries.push_back({root, file.filename().string(), file});
        }
    }
    return entries;
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The standard output of a shell command.
std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

std::string tput(const Entry& entry, const std::string& arguments) {
    return command_output("TERMINFO=" + shell_quoted(entry.root) + " tput -T " +
                          shell_quoted(entry.name) + " " + arguments + " 2>/dev/null");
}

// The capabilities compared, with the parameter each is given.
struct Probe {
    const char* capability;
    std::optional<std::int32_t> parameter;
    const char* tput_arguments;
};
constexpr Probe kProbes[] = {{"setaf", 1, "setaf 1"},
                             {"setaf", 2, "setaf 2"},
                             {"setaf", 3, "setaf 3"},
                             {"setaf", 6, "setaf 6"},
                             {"sgr0", std::nullopt, "sgr0"}};

// Padding ("$<5>", "$<2*/>") is a delay for the output routine, which tput carries out
// instead of printing; the expansion leaves it in the text.
std::string without_padding(const std::string& text) {
    static const std::regex padding(R"(\$<[0-9]*\.?[0-9]*[*/]*>)");
    return std::regex_replace(text, padding, "");
}

struct Ours {
    std::string bytes;
    std::string error;    // empty when the expansion succeeded
    bool padded = false;  // padding was removed
};

Ours expand_probe(const TerminalDescription& description, const Probe& probe) {
    const auto capability = description.string_capability(probe.capability);
    if (!capability)
        return {};  // absent: tput writes nothing either
    std::string bytes;
    const std::span<const std::int32_t> parameters =
        probe.parameter ? std::span<const std::int32_t>(&*probe.parameter, 1)
                        : std::span<const std::int32_t>();
    const IoStatus status = expand_parameterized(*capability, parameters, bytes);
    if (!status.ok())
        return {"", status.error().description};
    std::string unpadded = without_padding(bytes);
    const bool padded = unpadded != bytes;
    return {std::move(unpadded), "", padded};
}

std::string visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1b) {
            out += "\\E";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

TEST(TerminfoDatabaseTest, EveryInstalledDescriptionParses) {
    const std::vector<Entry> entries = database_entries();
    if (entries.empty())
        GTEST_SKIP() << "no terminfo database here";
    std::size_t parsed = 0;
    for (const Entry& entry : entries) {
        const auto description = read_terminfo_file(entry.file);
        EXPECT_TRUE(description) << entry.file;
        if (description) {
            ++parsed;
            EXPECT_FALSE(description->names.empty()) << entry.file;
        }
    }
    std::cout << "parsed " << parsed << " of " << entries.size() << " descriptions\n";
}

// For every description with setaf and setab, setaf 1, 2, 3, 6 and sgr0 expand to the
// bytes tput writes from the same file. Documented differences:
//  - padding: tput carries out "$<..>" delays, the expansion leaves them in the text, so
//    they are removed from our side before comparing;
//  - tput writes a capability that takes no parameters (sgr0) as it is stored, without
//    expanding it, while reset_colour expands sgr0; a description whose sgr0 contains an
//    operator is counted as differing-as-documented when tput's bytes are the stored
//    string and ours are its expansion.
TEST(TerminfoDatabaseTest, ColourSequencesAgreeWithTput) {
    if (command_output("tput -V 2>/dev/null").empty())
        GTEST_SKIP() << "tput is not installed";
    struct Job {
        Entry entry;
        TerminalDescription description;
    };
    std::vector<Job> jobs;
    for (Entry& entry : database_entries()) {
        auto description = read_terminfo_file(entry.file);
        if (description && description->string_capability("setaf") &&
            description->string_capability("setab")) {
            jobs.push_back({std::move(entry), std::move(*description)});
        }
    }
    if (jobs.empty())
        GTEST_SKIP() << "no description with setaf and setab here";

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::size_t agreed = 0;
    std::size_t with_padding = 0;
    std::vector<std::string> documented;
    std::vector<std::string> differing;
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            std::string ours_all;
            bool expanded = true;
            bool padded = false;
            for (const Probe& probe : kProbes) {
                const Ours ours = expand_probe(job.description, probe);
                expanded = expanded && ours.error.empty();
                padded = padded || ours.padded;
                ours_all += ours.bytes;
            }
            // One tput run for all five; only a difference is looked at one by one.
            std::string script;
            for (const Probe& probe : kProbes)
                script += std::string(probe.tput_arguments) + "\\n";
            const std::string batch = command_output(
                "printf '" + script + "' | TERMINFO=" + shell_quoted(job.entry.root) + " tput -T " +
                shell_quoted(job.entry.name) + " -S 2>/dev/null");
            if (expanded && !batch.empty() && batch == ours_all) {
                const std::lock_guard<std::mutex> guard(lock);
                ++agreed;
                with_padding += padded ? 1 : 0;
                continue;
            }
            std::string problems;
            bool only_documented = true;
            for (const Probe& probe : kProbes) {
                const Ours ours = expand_probe(job.description, probe);
                const std::string theirs = tput(job.entry, probe.tput_arguments);
                if (ours.error.empty() && ours.bytes == theirs)
                    continue;
                const auto stored = job.description.string_capability(probe.capability);
                const bool stored_as_is =
                    !probe.parameter && stored && without_padding(std::string(*stored)) == theirs;
                only_documented = only_documented && stored_as_is;
                problems += std::string(" ") + probe.tput_arguments + ": ours " +
                            (ours.error.empty() ? visible(ours.bytes) : "error " + ours.error) +
                            ", tput " + visible(theirs) + ";";
            }
            const std::lock_guard<std::mutex> guard(lock);
            if (problems.empty()) {
                ++agreed;  // the batch differed only through state tput keeps between lines
                with_padding += padded ? 1 : 0;
            } else if (only_documented)
                documented.push_back(job.entry.file.string() + problems);
            else
                differing.push_back(job.entry.file.string() + problems);
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::max(4U, 2 * std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();

    std::sort(documented.begin(), documented.end());
    std::sort(differing.begin(), differing.end());
    for (const std::string& line : documented)
        std::cout << "documented difference: " << line << "\n";
    std::cout << "tput agreement: " << agreed << " of " << jobs.size()
              << " descriptions with setaf and setab agree on setaf 1, 2, 3, 6 and sgr0 ("
              << with_padding << " of them after removing padding); " << documented.size()
              << " differ as documented, " << differing.size() << " otherwise\n";
    ::testing::Test::RecordProperty("agreed", static_cast<int>(agreed));
    ::testing::Test::RecordProperty("descriptions", static_cast<int>(jobs.size()));
    EXPECT_TRUE(differing.empty()) << [&] {
        std::string all;
        for (const std::string& line : differing)
            all += line + "\n";
        return all;
    }();
}

}  // namespace
}  // namespace run_front_end

#endif  // _WIN32
