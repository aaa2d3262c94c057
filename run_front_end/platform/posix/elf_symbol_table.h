#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace run_front_end::platform {

// The routines of one loaded ELF file's full symbol table. Unlike the dynamic table that the
// loader searches, it also holds routines that are not exported, such as the test bodies.
class ElfSymbolTable {
  public:
    struct Routine {
        std::uintptr_t start = 0;
        std::uintptr_t size = 0;
        std::size_t name = 0;  // offset in names_
    };

    // Reads the ELF file at `path`, whose addresses are moved by `bias` once loaded. A file
    // that cannot be read, or has no full symbol table (a stripped one), gives no routines.
    ElfSymbolTable(const std::string& path, std::uintptr_t bias);

    // The routine that holds `address`, or null.
    const Routine* find(std::uintptr_t address) const;

    const char* name(const Routine& routine) const { return names_.c_str() + routine.name; }

  private:
    std::vector<Routine> routines_;  // by start
    std::string names_;
};

}  // namespace run_front_end::platform
