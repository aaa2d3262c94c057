/*
 * Reads the routine symbols of an ELF file into a list sorted by run-time start address, which
 * find then searches by bisection. The constructor does all the reading; a file that cannot be
 * read or does not fit the expected layout leaves the list empty, so lookups return null instead
 * of failing.
 */
#include "elf_symbol_table.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace run_front_end::platform {
namespace {

// A read that ends short sets the stream's fail state, so true means all `size` bytes arrived.
bool read_at(std::ifstream& file, std::uint64_t offset, void* into, std::size_t size) {
    if (!file.seekg(static_cast<std::streamoff>(offset)))
        return false;
    file.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

}  // namespace

ElfSymbolTable::ElfSymbolTable(const std::string& path, std::uintptr_t bias) {
    // Opened at its end so that tellg gives the size; a failed open gives -1, which becomes 0.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const auto file_size = static_cast<std::uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
    // Sizes read from the file are checked against it before anything is allocated.
    const auto fits = [file_size](std::uint64_t size) { return size <= file_size; };
    ElfW(Ehdr) header{};
    if (!read_at(file, 0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_shentsize != sizeof(ElfW(Shdr)) ||
        !fits(std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)))) {
        return;
    }
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!read_at(file, header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr))))
        return;
    for (const ElfW(Shdr) & table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size() ||
            table.sh_entsize != sizeof(ElfW(Sym))) {
            continue;
        }
        const ElfW(Shdr)& strings = sections[table.sh_link];
        if (!fits(table.sh_size) || !fits(strings.sh_size))
            return;
        std::vector<ElfW(Sym)> symbols(table.sh_size / sizeof(ElfW(Sym)));
        names_.resize(strings.sh_size);
        // The names must end in a NUL so that a name starting at any offset inside the table ends
        // inside it too. The empty check comes before back(), which needs an element.
        if (!read_at(file, table.sh_offset, symbols.data(), symbols.size() * sizeof(ElfW(Sym))) ||
            !read_at(file, strings.sh_offset, names_.data(), names_.size()) || names_.empty() ||
            names_.back() != '\0') {
            names_.clear();
            return;
        }
        for (const ElfW(Sym) & symbol : symbols) {
            if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
                symbol.st_value != 0 && symbol.st_size != 0 && symbol.st_name < names_.size()) {
                // With a bias of 0x5000, a symbol value of 0x1000 is stored as 0x6000, comparable
                // with addresses in the running process.
                routines_.push_back(
                    Routine{bias + symbol.st_value, symbol.st_size, symbol.st_name});
            }
        }
        std::sort(routines_.begin(), routines_.end(),
                  [](const Routine& a, const Routine& b) { return a.start < b.start; });
        return;
    }
}

const ElfSymbolTable::Routine* ElfSymbolTable::find(std::uintptr_t address) const {
    auto after = std::upper_bound(
        routines_.begin(), routines_.end(), address,
        [](std::uintptr_t place, const Routine& routine) { return place < routine.start; });
    if (after == routines_.begin())
        return nullptr;
    // The last routine starting at or before the address. With start 0x100 and size 0x20, 0x11f is
    // found but 0x120 gives null, as do gaps between routines.
    const Routine& routine = *(after - 1);
    return address - routine.start < routine.size ? &routine : nullptr;
}

}  // namespace run_front_end::platform
