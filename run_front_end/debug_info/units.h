#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "abbreviations.h"
#include "form_values.h"
#include "object_sections.h"
#include "string_section.h"

namespace run_front_end::debug_info {

// Attribute names and tags this reader uses.
namespace dw {
inline constexpr std::uint64_t kTagCompileUnit = 0x11;
inline constexpr std::uint64_t kTagPartialUnit = 0x3c;
inline constexpr std::uint64_t kTagSkeletonUnit = 0x4a;
inline constexpr std::uint64_t kTagSubprogram = 0x2e;
inline constexpr std::uint64_t kTagInlinedSubroutine = 0x1d;
inline constexpr std::uint64_t kTagNamespace = 0x39;
inline constexpr std::uint64_t kTagClass = 0x02;
inline constexpr std::uint64_t kTagStructure = 0x13;
inline constexpr std::uint64_t kTagUnion = 0x17;
inline constexpr std::uint64_t kAtName = 0x03;
inline constexpr std::uint64_t kAtStmtList = 0x10;
inline constexpr std::uint64_t kAtLowPc = 0x11;
inline constexpr std::uint64_t kAtHighPc = 0x12;
inline constexpr std::uint64_t kAtCompDir = 0x1b;
inline constexpr std::uint64_t kAtAbstractOrigin = 0x31;
inline constexpr std::uint64_t kAtDeclarationOf = 0x47;  // the declaration a definition completes
inline constexpr std::uint64_t kAtRanges = 0x55;
inline constexpr std::uint64_t kAtCallColumn = 0x57;
inline constexpr std::uint64_t kAtCallFile = 0x58;
inline constexpr std::uint64_t kAtCallLine = 0x59;
inline constexpr std::uint64_t kAtLinkageName = 0x6e;
inline constexpr std::uint64_t kAtStrOffsetsBase = 0x72;
inline constexpr std::uint64_t kAtAddrBase = 0x73;
inline constexpr std::uint64_t kAtRnglistsBase = 0x74;
inline constexpr std::uint64_t kAtDwoName = 0x76;
inline constexpr std::uint64_t kAtMipsLinkageName = 0x2007;
inline constexpr std::uint64_t kAtGnuDwoName = 0x2130;
inline constexpr std::uint64_t kAtGnuDwoId = 0x2131;
inline constexpr std::uint64_t kAtGnuRangesBase = 0x2132;
inline constexpr std::uint64_t kAtGnuAddrBase = 0x2133;
}  // namespace dw

struct AddressRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // past the last byte
};

// One unit of .debug_info, as its header and its first entry describe it.
struct Unit {
    std::uint64_t offset = 0;     // of its header
    std::uint64_t end = 0;        // the offset after it
    std::uint64_t first_die = 0;  // the offset of its unit entry
    UnitFormat format;
    std::uint64_t abbrev_offset = 0;
    // From the unit entry.
    std::uint64_t low_pc = 0;
    std::optional<std::uint64_t> stmt_list;
    std::string_view comp_dir;
    std::uint64_t str_offsets_base = 0;
    std::uint64_t addr_base = 0;
    std::uint64_t rnglists_base = 0;
    std::uint64_t ranges_base = 0;  // added to the offsets of DW_AT_ranges (a GNU split unit)
    // A skeleton unit (-gsplit-dwarf) keeps its routines in a split unit of another file:
    // that file's name (relative to comp_dir), the id both halves carry, and the base that
    // the split unit's DW_AT_ranges offsets add to (DW_AT_GNU_ranges_base, DWARF 4).
    bool skeleton = false;
    std::string_view dwo_name;
    std::optional<std::uint64_t> dwo_id;
    std::uint64_t split_ranges_base = 0;
};

// The units of .debug_info with what reading their entries needs: abbreviations, strings,
// addresses and address ranges. Abbreviation tables are read once, on first use.
class Units {
  public:
    explicit Units(const DebugSections& sections);
    // The split unit that completes `skeleton`, from the sections of a .dwo file or of its
    // contributions to a package (with the executable's .debug_addr, .debug_ranges and line
    // sections beside them). Only a unit with the skeleton's id is taken; its line table,
    // directory, bases and code ranges are the skeleton's.
    Units(const DebugSections& sections, const Unit& skeleton);

    const DebugSections& sections() const { return sections_; }
    const StringSections& strings() const { return strings_; }
    const std::vector<Unit>& all() const { return units_; }

    // The units whose code covers `address`, most likely first.
    std::vector<const Unit*> units_at(std::uint64_t address) const;
    // The unit that holds the entry at `info_offset`, or null.
    const Unit* unit_holding(std::uint64_t info_offset) const;

    const AbbreviationTable& abbreviations(const Unit& unit);

    // Reads the entry at `reader`'s place: its abbreviation (null for the end of a list of
    // children) and, through `visit(attribute, value)`, each attribute's value. False when the
    // entry cannot be read; the reader then stands after it otherwise.
    template <typename Visit>
    bool read_entry(const Unit& unit, ByteReader& reader, const Abbreviation*& abbreviation,
                    Visit&& visit) {
        return read_entry_by(
            unit, reader, abbreviation,
            [&](std::uint64_t code) { return abbreviations(unit).find(code); }, visit);
    }

    // The same, with the abbreviation of a code found by `find(code)`.
    template <typename Find, typename Visit>
    bool read_entry_by(const Unit& unit, ByteReader& reader, const Abbreviation*& abbreviation,
                       Find&& find, Visit&& visit) {
        const std::uint64_t code = reader.uleb();
        if (!reader.ok())
            return false;
        abbreviation = nullptr;
        if (code == 0)
            return true;
        abbreviation = find(code);
        if (abbreviation == nullptr)
            return false;
        for (const AttributeForm& attribute : abbreviation->attributes) {
            const std::optional<FormValue> value =
                read_form_value(reader, attribute.form, unit.format, attribute.implicit_const);
            if (!value || !reader.ok())
                return false;
            visit(attribute, *value);
        }
        return true;
    }

    // Values of attributes, by their kind of form.
    std::string_view text(const Unit& unit, const FormValue& value) const;
    std::optional<std::uint64_t> address(const Unit& unit, const FormValue& value) const;
    // The offset in .debug_info that a reference names.
    std::optional<std::uint64_t> reference(const Unit& unit, const FormValue& value) const;
    // The ranges of DW_AT_ranges with `value`, in a unit whose base address is `base`.
    std::vector<AddressRange> ranges(const Unit& unit, const FormValue& value,
                                     std::uint64_t base) const;

  private:
    struct UnitRange {
        AddressRange range;
        std::size_t unit = 0;
        std::uint64_t highest_end = 0;  // the highest end among this and earlier ranges
    };

    void read_units(const Unit* skeleton);
    // Reads the unit's own entry; a unit of a table in `tables_read` reads that table whole.
    void read_unit_entry(Unit& unit, const Unit* skeleton, std::set<std::uint64_t>& tables_read);

    DebugSections sections_;
    StringSections strings_;
    std::vector<Unit> units_;             // by offset
    std::vector<UnitRange> unit_ranges_;  // by start
    std::map<std::uint64_t, std::unique_ptr<AbbreviationTable>> abbreviations_;
};

// The code ranges of an entry: DW_AT_low_pc with DW_AT_high_pc, or DW_AT_ranges.
class CodeRanges {
  public:
    // Called for each attribute of the entry.
    void note(const AttributeForm& attribute, const FormValue& value);
    // The ranges, once every attribute was noted.
    std::vector<AddressRange> resolve(const Units& units, const Unit& unit) const;

  private:
    std::optional<FormValue> low_;
    std::optional<FormValue> high_;
    std::optional<FormValue> ranges_;
};

}  // namespace run_front_end::debug_info
