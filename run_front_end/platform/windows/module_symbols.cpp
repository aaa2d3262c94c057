/*
 * Turns an address inside a loaded module into a routine name, from two sources. The symbol table
 * is read once from the module's file on disk, when the object is constructed: records that name
 * code become load addresses, sorted so that a lookup is a binary search. The export lookup reads
 * the mapped image afresh on each call and keeps nothing. Both take a lower bound and give no name
 * rather than one that starts below it, which lets the stack capture try the symbols first and the
 * exports after.
 */
#include "module_symbols.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "source_positions.h"

namespace run_front_end::platform {
namespace {

// The headers of a module as the loader mapped them.
const IMAGE_NT_HEADERS* image_headers(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return headers->Signature == IMAGE_NT_SIGNATURE ? headers : nullptr;
}

// True only when all `size` bytes were read; a file that ends sooner counts as a failure, so
// callers never use a half-filled buffer.
bool read_file_at(HANDLE file, std::uint64_t offset, void* into, std::size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    auto* out = static_cast<unsigned char*>(into);
    while (size > 0) {
        DWORD done = 0;
        // ReadFile takes a 32-bit count, so larger reads go in pieces of at most 1 GiB.
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(file, out, piece, &done, nullptr) || done == 0)
            return false;
        out += done;
        size -= done;
    }
    return true;
}

}  // namespace

// Any failure here or in read() leaves the table empty, and find() then returns null for every
// address. The stack capture keeps the object either way, so a failed read is not tried again.
CoffSymbolTable::CoffSymbolTable(HMODULE module) {
    const IMAGE_NT_HEADERS* headers = image_headers(module);
    if (headers == nullptr || headers->FileHeader.PointerToSymbolTable == 0)
        return;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return;
        // A length equal to the buffer size means the path was cut off. The buffer doubles from
        // 260 up to 33280 characters, and a path that does not fit even then is given up.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return;
        path.resize(path.size() * 2);
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    read(module, *headers, file);
    CloseHandle(file);
}

const CoffSymbolTable::Routine* CoffSymbolTable::find(std::uintptr_t address,
                                                      std::uintptr_t lowest) const {
    // This finds the first routine that starts after the address, so the one before it is the
    // candidate. With starts 0x1000 and 0x1400, address 0x1450 gives the second, but a `lowest` of
    // 0x1420 rejects it. Of several routines with the same start, the last in sort order is taken.
    auto after = std::upper_bound(
        routines_.begin(), routines_.end(), address,
        [](std::uintptr_t place, const Routine& routine) { return place < routine.start; });
    if (after == routines_.begin() || (after - 1)->start < lowest)
        return nullptr;
    return &*(after - 1);
}

void CoffSymbolTable::read(HMODULE module, const IMAGE_NT_HEADERS& headers, HANDLE file) {
    constexpr std::size_t kRecord = 18;  // bytes of one symbol record
    LARGE_INTEGER file_size{};
    if (!GetFileSizeEx(file, &file_size))
        return;
    const std::uint64_t table_offset = headers.FileHeader.PointerToSymbolTable;
    const std::uint64_t count = headers.FileHeader.NumberOfSymbols;
    // The string table follows the last symbol record directly: 10 records at offset 1024 put it
    // at 1024 + 180 = 1204. The sums are 64-bit, so 32-bit header values cannot wrap them.
    const std::uint64_t strings_offset = table_offset + count * kRecord;
    std::uint32_t strings_size = 0;
    // Checked against the file's size before the buffers are allocated, so that a damaged header
    // cannot ask for gigabytes.
    if (strings_offset + 4 > static_cast<std::uint64_t>(file_size.QuadPart) ||
        !read_file_at(file, strings_offset, &strings_size, 4) ||
        strings_offset + strings_size > static_cast<std::uint64_t>(file_size.QuadPart)) {
        return;
    }
    std::vector<unsigned char> records(count * kRecord);
    // The string table's size counts its own four bytes, which stay zero here.
    std::string strings(std::max<std::uint32_t>(strings_size, 4), '\0');
    if (!read_file_at(file, table_offset, records.data(), records.size()) ||
        !read_file_at(file, strings_offset + 4, strings.data() + 4, strings.size() - 4)) {
        return;
    }
    strings.push_back('\0');

    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(&headers);
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    // Records are 18 bytes long, so their fields are often unaligned and have to be copied out.
    // The argument `value` only sets the type and width to read.
    const auto field = [&](std::size_t record, std::size_t at, auto value) {
        std::memcpy(&value, records.data() + record * kRecord + at, sizeof value);
        return value;
    };
    std::size_t auxiliary = 0;  // records that belong to the symbol before
    for (std::size_t i = 0; i < count; i += 1 + auxiliary) {
        // Set before any `continue`, because the loop's step uses it: a symbol at record 5 with
        // one auxiliary record makes 7 the next index.
        auxiliary = field(i, 17, std::uint8_t{});
        const auto value = field(i, 8, std::uint32_t{});
        const auto section = field(i, 12, std::int16_t{});
        const auto storage = field(i, 16, std::uint8_t{});
        // Section numbers count from 1; zero and negative ones mark symbols that lie in no
        // section.
        if (section < 1 || section > headers.FileHeader.NumberOfSections ||
            (sections[section - 1].Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0 ||
            (storage != IMAGE_SYM_CLASS_EXTERNAL && storage != IMAGE_SYM_CLASS_STATIC)) {
            continue;
        }
        // A name is either in the record (up to 8 bytes) or in the string table.
        std::string name;
        if (field(i, 0, std::uint32_t{}) == 0) {
            const auto offset = field(i, 4, std::uint32_t{});
            if (offset >= strings.size())
                continue;
            name = strings.c_str() + offset;
        } else {
            const auto* text = reinterpret_cast<const char*>(records.data() + i * kRecord);
            // A name of exactly 8 bytes has no terminator, so the search stops at the field's end.
            name.assign(text, static_cast<std::size_t>(std::find(text, text + 8, '\0') - text));
        }
        // A routine compiled into a section of its own may have lost its symbol (the
        // runtime libraries keep only their section symbols); the section, named
        // ".text$" and the routine's name, still tells it. Other names that begin with a
        // dot are sections and local labels.
        constexpr std::string_view kRoutineSection = ".text$";
        // Tested before the auxiliary count, since section symbols usually carry an auxiliary
        // record and would otherwise be dropped. ".text$foo" becomes "foo".
        const bool section_name = name.starts_with(kRoutineSection);
        if (section_name) {
            name.erase(0, kRoutineSection.size());
        } else if (auxiliary != 0 || name.starts_with('.')) {
            continue;
        }
        if (name.empty())
            continue;
        // The symbol's value is an offset in its section: base 0x140000000, section 0x1000 and
        // value 0x250 give 0x140001250. The name is kept as an offset because names_ may
        // reallocate while it grows.
        routines_.push_back(Routine{base + sections[section - 1].VirtualAddress + value,
                                    names_.size(), section_name});
        names_ += name;
        names_ += '\0';
    }
    // Where a symbol and a section name start together, the symbol comes last and wins.
    std::sort(routines_.begin(), routines_.end(), [](const Routine& a, const Routine& b) {
        return a.start != b.start ? a.start < b.start : a.from_section && !b.from_section;
    });
}

// Exports are ordered by name, not address, so all of them are looked at and the highest start
// within the bounds wins: for 0x1000 to 0x1080, an export at 0x1040 beats one at 0x1000.
std::string export_name(HMODULE module, std::uintptr_t lowest, std::uintptr_t address) {
    const IMAGE_NT_HEADERS* headers = image_headers(module);
    if (headers == nullptr ||
        headers->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) {
        return {};
    }
    const IMAGE_DATA_DIRECTORY& directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return {};
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* routines = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const char* best = nullptr;
    std::uintptr_t best_start = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        // Names and ordinals run in parallel; the ordinal, not the name's index, selects the entry
        // in the address table.
        if (ordinals[i] >= exports->NumberOfFunctions)
            continue;
        const DWORD place = routines[ordinals[i]];
        // A forwarded export's entry points to a text inside the export directory instead of to
        // code, so its place would be a false start.
        if (place >= directory.VirtualAddress &&
            place < directory.VirtualAddress + directory.Size) {
            continue;  // forwarded to another library
        }
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + place;
        if (start >= lowest && start <= address && start >= best_start) {
            best = reinterpret_cast<const char*>(base + names[i]);
            best_start = start;
        }
    }
    return best != nullptr ? routine_name(best) : std::string();
}

}  // namespace run_front_end::platform
