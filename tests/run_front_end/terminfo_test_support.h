#pragma once

// Helpers shared by the terminal-description tests: a writer of the compiled layout that
// puts values at positions given by the test (not by the reader's own name tables), and
// scratch directories.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace run_front_end::terminfo_test {

// Positions in the compiled sections, from the format's standard order.
inline constexpr std::size_t kAutoRightMarginIndex = 1;  // am (boolean)
inline constexpr std::size_t kColorsIndex = 13;          // colors (number)
inline constexpr std::size_t kSgr0Index = 39;
inline constexpr std::size_t kSgrIndex = 131;
inline constexpr std::size_t kOpIndex = 297;
inline constexpr std::size_t kSetafIndex = 359;
inline constexpr std::size_t kSetabIndex = 360;

// A description to be written in the compiled layout. Unset positions below the highest
// set one are written as absent (-1).
struct CompiledDescription {
    bool wide_numbers = false;  // magic 01036 with 32-bit numbers, else 0432 with 16-bit
    std::string names = "fixture|fixture terminal";
    std::map<std::size_t, unsigned char> booleans;  // raw byte per position
    std::map<std::size_t, std::int32_t> numbers;    // raw value (-1 absent, -2 cancelled)
    std::map<std::size_t, std::optional<std::string>> strings;  // nothing: cancelled (-2)

    CompiledDescription& number(std::size_t index, std::int32_t value) {
        numbers[index] = value;
        return *this;
    }
    CompiledDescription& string(std::size_t index, std::optional<std::string> value) {
        strings[index] = std::move(value);
        return *this;
    }

    std::string bytes() const {
        std::string out;
        const auto put = [&out](std::int64_t value, int width) {
            for (int i = 0; i < width; ++i)
                out += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF);
        };
        const auto count = [](const auto& values) -> std::size_t {
            return values.empty() ? 0 : values.rbegin()->first + 1;
        };
        std::string table;
        std::string offsets;
        for (std::size_t i = 0; i < count(strings); ++i) {
            std::int64_t offset = -1;
            if (const auto found = strings.find(i); found != strings.end()) {
                offset = found->second ? static_cast<std::int64_t>(table.size()) : -2;
                if (found->second)
                    table += *found->second + '\0';
            }
            offsets += static_cast<char>(offset & 0xFF);
            offsets += static_cast<char>(offset >> 8 & 0xFF);
        }
        put(wide_numbers ? 01036 : 0432, 2);
        put(static_cast<std::int64_t>(names.size() + 1), 2);
        put(static_cast<std::int64_t>(count(booleans)), 2);
        put(static_cast<std::int64_t>(count(numbers)), 2);
        put(static_cast<std::int64_t>(count(strings)), 2);
        put(static_cast<std::int64_t>(table.size()), 2);
        out += names + '\0';
        for (std::size_t i = 0; i < count(booleans); ++i) {
            const auto found = booleans.find(i);
            out += static_cast<char>(found == booleans.end() ? 0 : found->second);
        }
        if (out.size() % 2 != 0)
            out += '\0';
        for (std::size_t i = 0; i < count(numbers); ++i) {
            const auto found = numbers.find(i);
            put(found == numbers.end() ? -1 : found->second, wide_numbers ? 4 : 2);
        }
        return out + offsets + table;
    }
};

// A colour description like the common ANSI ones.
inline CompiledDescription ansi_description(std::int32_t colours = 8) {
    CompiledDescription description;
    description.number(kColorsIndex, colours)
        .string(kSetafIndex, "\x1b[3%p1%dm")
        .string(kSetabIndex, "\x1b[4%p1%dm")
        .string(kSgr0Index, "\x1b(B\x1b[m")
        .string(kOpIndex, "\x1b[39;49m");
    return description;
}

// A fresh directory, removed with the object: under the system's temporary directory, or
// under the working directory and named relative to it. The second form is for
// TERMINFO_DIRS, whose entries are separated by ':' and so cannot hold a Windows path
// with a drive letter.
class ScratchDirectory {
  public:
    enum class Where { Temporary, WorkingDirectory };

    explicit ScratchDirectory(Where where = Where::Temporary) {
        std::random_device random;
        const std::string name =
            "drt-terminfo-" + std::to_string(random()) + std::to_string(random());
        path_ = where == Where::Temporary ? std::filesystem::temp_directory_path() / name
                                          : std::filesystem::path(name);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path as UTF-8 text, as an environment variable would hold it.
    std::string text() const { return as_text(path_); }

    static std::string as_text(const std::filesystem::path& path) {
        const std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end());
    }

    // Writes `bytes` to `relative` (UTF-8, '/'-separated) below the directory.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path file =
            path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace run_front_end::terminfo_test
