#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "line_table.h"
#include "object_sections.h"
#include "units.h"

namespace run_front_end::debug_info {

class SplitUnits;

// One routine at a code address: the innermost inlined one, the ones it was inlined into,
// or the routine whose code it is.
struct SourceFrame {
    std::string routine;   // its name; empty when unknown
    bool mangled = false;  // `routine` is a linkage name, to be demangled
    std::string file;      // as the build recorded it; empty when unknown
    std::uint32_t line = 0;
    std::uint32_t column = 0;  // 0 when unknown
};

// Source positions and inline chains of code addresses, from the DWARF sections of one
// executable file. Units are indexed when it is made; a unit's line table and routine
// scopes are read the first time an address in it is looked up, then kept while they fit
// in kUnitDataBudget with those of the units looked up more recently. A skeleton
// unit's routines are read from its split unit, which `split_units` finds the first time
// (without it, or when it is missing or of another build, the unit gives no positions).
// Not safe for concurrent use: its owner serialises lookups.
class SourceLookup {
  public:
    // What the units' data kept between lookups may take: enough for the units of the
    // traces of a test suite, and a bound on what a trace through hundreds of large units
    // keeps (one lookup may go past it while it reads).
    static constexpr std::size_t kUnitDataBudget = std::size_t{4} << 20;

    explicit SourceLookup(const DebugSections& sections, SplitUnits* split_units = nullptr,
                          std::size_t unit_data_budget = kUnitDataBudget);
    ~SourceLookup();

    // The routines at `address` (an address as linked), innermost first: one frame for
    // each inlined routine, each at its own position (the innermost at the address's line,
    // each outer one at the call of the routine inside it), then the routine that holds the
    // code. Empty when the debug data does not cover the address.
    std::vector<SourceFrame> frames_at(std::uint64_t address);

    // How many times a unit's data was read (its split units' included): again after it
    // was dropped.
    std::uint64_t units_read() const;

  private:
    // A routine's code in a unit: a concrete routine or an inlined call.
    struct Scope {
        std::uint64_t entry = 0;  // the offset of its entry in .debug_info
        std::size_t first_range = 0;
        std::size_t range_count = 0;
        std::ptrdiff_t parent = -1;  // the enclosing scope; -1 for none
        bool inlined = false;
        std::uint64_t call_file = 0;
        std::uint32_t call_line = 0;
        std::uint32_t call_column = 0;
    };
    // An entry that names a scope of names: a namespace, a class, or a routine (whose local
    // classes, lambdas among them, it holds).
    struct NameScope {
        std::uint64_t entry = 0;  // its offset in .debug_info
        std::uint64_t tag = 0;
        std::string_view name;     // empty when it has none of its own
        std::uint64_t parent = 0;  // the offset of the name scope around it; 0 for none
        std::uint64_t origin = 0;  // its abstract origin or declaration; 0 for none
    };
    struct UnitData {
        std::optional<LineTable> lines;
        std::vector<Scope> scopes;  // in entry order: an inner scope after its parent
        std::vector<AddressRange> ranges;
        std::vector<NameScope> name_scopes;  // by entry offset, as read
        std::size_t size = 0;                // the bytes it holds
        std::uint64_t last_use = 0;          // the lookup that used it last
    };

    // The lookup of a skeleton's split unit: `split` are its sections with the
    // executable's address and range sections beside them; its line table is read from
    // the executable's sections, with the executable's lookup's strings.
    SourceLookup(const DebugSections& split, const Unit& skeleton, const DebugSections& executable,
                 const StringSections& executable_strings);

    // Appends the frames at `address` in `unit`; false when the unit does not place it.
    bool append_frames(const Unit& unit, std::uint64_t address, std::vector<SourceFrame>& frames);
    // The lookup of the split unit that completes `skeleton`; null when there is none.
    SourceLookup* split_lookup(const Unit& skeleton);
    UnitData& unit_data(const Unit& unit);
    // Drops the data of the units used least recently, its split units' among them, until
    // the rest fits in the budget. Only between lookups: a lookup holds references into the
    // data it reads.
    void keep_unit_data_in_budget();
    void read_scopes(const Unit& unit, UnitData& data);
    std::optional<std::size_t> innermost_scope(const UnitData& data, std::uint64_t address) const;
    // The name of the routine an entry describes: the linkage name of the entry or of one it
    // refers to (its abstract origin, its declaration), else the name qualified by the
    // namespaces, classes and routines around the declaration.
    void name_routine(std::uint64_t entry, SourceFrame& frame);
    const NameScope* name_scope(std::uint64_t entry);
    std::string qualified_name(std::uint64_t entry, int depth);

    Units units_;
    DebugSections line_sections_;         // where the line tables and their strings are
    const StringSections* line_strings_;  // the texts of line_sections_, indexed once
    std::map<std::uint64_t, std::unique_ptr<UnitData>> unit_data_;  // by unit offset
    std::size_t unit_data_budget_ = kUnitDataBudget;
    std::size_t unit_data_size_ = 0;  // of all unit_data_
    std::uint64_t lookups_ = 0;       // a split unit's lookup: its executable lookup's
    std::uint64_t units_read_ = 0;
    SplitUnits* split_units_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<SourceLookup>> split_lookups_;  // by skeleton offset
};

}  // namespace run_front_end::debug_info
