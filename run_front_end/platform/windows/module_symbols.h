#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows_api.h"

namespace run_front_end::platform {

// The routines of a module's COFF symbol table. The MinGW-w64 linker keeps that table in
// the image file (not in the mapped image) unless the file was stripped; it names every
// routine, exported or not, so it serves where the system's symbol lookup, which knows only
// its own debug-information format, finds nothing.
class CoffSymbolTable {
  public:
    struct Routine {
        std::uintptr_t start = 0;
        std::size_t name = 0;       // offset in names_
        bool from_section = false;  // named after its section
    };

    explicit CoffSymbolTable(HMODULE module);

    // The routine that begins nearest below `address`, not below `lowest`, or null.
    const Routine* find(std::uintptr_t address, std::uintptr_t lowest) const;

    const char* name(const Routine& routine) const { return names_.c_str() + routine.name; }

  private:
    void read(HMODULE module, const IMAGE_NT_HEADERS& headers, HANDLE file);

    std::vector<Routine> routines_;  // by start
    std::string names_;
};

// The name of an export of `module` that starts between `lowest` and `address`, or empty:
// how system libraries, which come without a symbol table, name their routines.
std::string export_name(HMODULE module, std::uintptr_t lowest, std::uintptr_t address);

}  // namespace run_front_end::platform
