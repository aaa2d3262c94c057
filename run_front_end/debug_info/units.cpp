/*
 * Indexes the units of .debug_info and answers which of them cover a code address or hold an entry
 * offset. Construction runs read_units(), which walks the unit headers, lets read_unit_entry()
 * take bases, names and code ranges from each unit's first entry, and sorts the ranges for
 * units_at(). text(), address() and ranges() later decode attribute values through the bases
 * stored in the Unit, so those must be set first. Whole abbreviation tables are loaded on demand
 * and shared by the units that name the same offset.
 */
#include "units.h"

#include <algorithm>

namespace run_front_end::debug_info {
namespace {

// Unit type codes of a DWARF 5 header. Older headers carry none and are treated as kUnitCompile.
constexpr std::uint8_t kUnitCompile = 1;
constexpr std::uint8_t kUnitPartial = 3;
constexpr std::uint8_t kUnitSkeleton = 4;
constexpr std::uint8_t kUnitSplitCompile = 5;

// The largest value of `size` bytes: 4 gives 0xffffffff. Size 8 is handled apart because shifting
// a 64-bit value by 64 bits is undefined.
std::uint64_t all_ones(std::uint8_t size) {
    return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
}

}  // namespace

Units::Units(const DebugSections& sections)
    : sections_(sections), strings_{StringSection(sections.str), StringSection(sections.line_str)} {
    read_units(nullptr);
}

Units::Units(const DebugSections& sections, const Unit& skeleton)
    : sections_(sections), strings_{StringSection(sections.str), StringSection(sections.line_str)} {
    // The ids are compared after this call because a DWARF 4 unit has its id in its first entry,
    // not in its header. Removing units afterwards does not upset the indexes in unit_ranges_:
    // read_unit_entry() adds no ranges for split units. A skeleton without an id leaves no units.
    read_units(&skeleton);
    // A split unit of another build than the skeleton's would place code wrongly.
    std::erase_if(units_, [&](const Unit& unit) {
        return !skeleton.dwo_id || unit.dwo_id != skeleton.dwo_id;
    });
}

void Units::read_units(const Unit* skeleton) {
    ByteReader reader(sections_.info);
    while (!reader.at_end()) {
        Unit unit;
        unit.offset = reader.offset();
        const std::optional<InitialLength> length = read_initial_length(reader);
        // Only this length tells where the next unit starts, so a bad one ends the walk; the units
        // before it are kept.
        if (!length || length->length > reader.remaining())
            break;
        // The length counts from after its own field: a unit at 0 with a 4-byte length of 0x50
        // ends at 0x54.
        unit.end = reader.offset() + length->length;
        ByteReader header(reader.bytes(), reader.offset());
        // The outer reader moves on before the header is checked, so the `continue` below skips
        // just this unit.
        reader.seek(unit.end);
        unit.format.offset_size = length->dwarf64 ? 8 : 4;
        unit.format.version = header.u16();
        std::uint8_t type = kUnitCompile;
        // DWARF 5 puts the unit type and the address size before the abbreviation offset; earlier
        // versions have the offset first and no type.
        if (unit.format.version >= 5) {
            type = header.u8();
            unit.format.address_size = header.u8();
            unit.abbrev_offset = header.unsigned_of(unit.format.offset_size);
            if (type == kUnitSkeleton || type == kUnitSplitCompile)
                unit.dwo_id = header.u64();
        } else {
            unit.abbrev_offset = header.unsigned_of(unit.format.offset_size);
            unit.format.address_size = header.u8();
        }
        unit.first_die = header.offset();
        // A DWARF 4 skeleton is not recognised here; read_unit_entry() sets the flag when it finds
        // the name of a split file. In the same way a split unit before DWARF 5 looks like a plain
        // compile unit, hence the choice by version below.
        unit.skeleton = type == kUnitSkeleton;
        // Type units hold no code of their own; split units only complete a skeleton.
        const bool wanted =
            skeleton == nullptr
                ? type == kUnitCompile || type == kUnitPartial || unit.skeleton
                : type == (unit.format.version >= 5 ? kUnitSplitCompile : kUnitCompile);
        // An address size of 0 would make address() divide by zero, and one above 8 does not fit
        // the 64-bit values used throughout.
        if (!header.ok() || unit.format.version < 2 || unit.format.version > 5 || !wanted ||
            unit.first_die > unit.end || unit.format.address_size == 0 ||
            unit.format.address_size > 8) {
            continue;
        }
        // Units are added by rising offset, the order that the binary search in unit_holding()
        // relies on.
        units_.push_back(unit);
    }
    // The tables that a unit entry has passed over so far.
    std::set<std::uint64_t> tables_read;
    for (Unit& unit : units_)
        read_unit_entry(unit, skeleton, tables_read);
    std::stable_sort(
        unit_ranges_.begin(), unit_ranges_.end(),
        [](const UnitRange& a, const UnitRange& b) { return a.range.start < b.range.start; });
    // highest_end is the largest end among this range and those sorted before it, which tells
    // units_at() when to stop looking back. For 0-0x500, 0x100-0x200 and 0x300-0x400 it is 0x500
    // in all three, so a lookup of 0x450 goes back to the first range and finds it. Without the
    // first range, a lookup of 0x250 stops at once, as 0x200 does not reach it.
    std::uint64_t highest = 0;
    for (UnitRange& entry : unit_ranges_) {
        highest = std::max(highest, entry.range.end);
        entry.highest_end = highest;
    }
}

void Units::read_unit_entry(Unit& unit, const Unit* skeleton,
                            std::set<std::uint64_t>& tables_read) {
    // The bytes are cut at the unit's end but still start at the section's start, so the reader's
    // offsets remain section offsets.
    ByteReader reader(sections_.info.first(static_cast<std::size_t>(unit.end)), unit.first_die);
    const Abbreviation* abbreviation = nullptr;
    CodeRanges code;
    std::optional<FormValue> comp_dir;
    std::optional<FormValue> low_pc;
    std::optional<FormValue> dwo_name;
    // Only this entry's abbreviation is read here: the unit's whole table waits until an
    // address in the unit is looked up, and most units never are.
    std::optional<Abbreviation> unit_abbreviation;
    std::vector<AttributeForm> unit_attributes;
    const auto find = [&](std::uint64_t wanted) -> const Abbreviation* {
        // A table that units share is read whole once, not passed over for each of them.
        if (!tables_read.insert(unit.abbrev_offset).second)
            return abbreviations(unit).find(wanted);
        unit_abbreviation = AbbreviationTable::read_one(sections_.abbrev, unit.abbrev_offset,
                                                        wanted, unit_attributes);
        return unit_abbreviation ? &*unit_abbreviation : nullptr;
    };
    const bool read = read_entry_by(unit, reader, abbreviation, find,
                                    [&](const AttributeForm& attribute, const FormValue& value) {
                                        code.note(attribute, value);
                                        switch (attribute.name) {
                                            case dw::kAtStmtList:
                                                unit.stmt_list = value.number;
                                                break;
                                            case dw::kAtCompDir:
                                                comp_dir = value;
                                                break;
                                            case dw::kAtStrOffsetsBase:
                                                unit.str_offsets_base = value.number;
                                                break;
                                            case dw::kAtAddrBase:
                                            case dw::kAtGnuAddrBase:
                                                unit.addr_base = value.number;
                                                break;
                                            case dw::kAtDwoName:
                                            case dw::kAtGnuDwoName:
                                                dwo_name = value;
                                                break;
                                            case dw::kAtGnuDwoId:
                                                unit.dwo_id = value.number;
                                                break;
                                            // Kept apart from ranges_base because it applies to
                                            // the split unit's range lists; the skeleton's own
                                            // lists are read without it.
                                            case dw::kAtGnuRangesBase:
                                                unit.split_ranges_base = value.number;
                                                break;
                                            case dw::kAtRnglistsBase:
                                                unit.rnglists_base = value.number;
                                                break;
                                            case dw::kAtLowPc:
                                                low_pc = value;
                                                break;
                                            default:
                                                break;
                                        }
                                    });
    // Such a unit stays in units_, so unit_holding() can still return it, but it gets no code
    // ranges and units_at() does not. A split unit also fails the id comparison and is removed.
    if (!read || abbreviation == nullptr ||
        (abbreviation->tag != dw::kTagCompileUnit && abbreviation->tag != dw::kTagPartialUnit &&
         abbreviation->tag != dw::kTagSkeletonUnit)) {
        unit.stmt_list.reset();
        unit.dwo_id.reset();
        return;
    }
    if (skeleton != nullptr) {
        // A split unit reads addresses through the skeleton's table in the executable, and
        // its own string offsets and range lists past their contribution's header (none
        // before DWARF 5).
        const bool headed = unit.format.version >= 5;
        unit.addr_base = skeleton->addr_base;
        // The skipped header is a length, a 2-byte version and 2 bytes of padding: 4 + 2 + 2 = 8
        // bytes with 4-byte offsets, 12 + 2 + 2 = 16 with 8-byte ones.
        unit.str_offsets_base = headed ? 2u * unit.format.offset_size : 0;
        unit.rnglists_base = headed ? 8u + unit.format.offset_size : 0;
        unit.ranges_base = skeleton->split_ranges_base;
        unit.stmt_list = skeleton->stmt_list;
        unit.comp_dir = skeleton->comp_dir;
        unit.low_pc = skeleton->low_pc;
        return;
    }
    // A unit of DWARF 4 is a skeleton by the GNU extension's name of its split unit.
    if (dwo_name) {
        unit.dwo_name = text(unit, *dwo_name);
        unit.skeleton = true;
    }
    // Indexed values need the bases, which may come after them in the entry.
    if (comp_dir)
        unit.comp_dir = text(unit, *comp_dir);
    // Must precede code.resolve() below, which uses unit.low_pc as the starting base of a range
    // list.
    if (low_pc)
        unit.low_pc = address(unit, *low_pc).value_or(0);
    // `unit` has to be an element of units_, since its index is worked out from its address.
    const std::size_t index = static_cast<std::size_t>(&unit - units_.data());
    for (const AddressRange& range : code.resolve(*this, unit))
        unit_ranges_.push_back(UnitRange{range, index, 0});
}

// Gives each unit once, even when several of its ranges hold the address. The pointers lead into
// units_.
std::vector<const Unit*> Units::units_at(std::uint64_t address) const {
    std::vector<const Unit*> found;
    // This is the first range that starts past the address, so every candidate lies before it.
    auto after = std::upper_bound(
        unit_ranges_.begin(), unit_ranges_.end(), address,
        [](std::uint64_t place, const UnitRange& entry) { return place < entry.range.start; });
    // Ranges may overlap (those of routines the linker dropped start at 0): look back as
    // long as an earlier range can still reach the address, nearest first.
    while (after != unit_ranges_.begin() && (after - 1)->highest_end > address) {
        --after;
        const Unit* unit = &units_[after->unit];
        if (address < after->range.end &&
            std::find(found.begin(), found.end(), unit) == found.end())
            found.push_back(unit);
    }
    return found;
}

// Only the last unit that starts at or before the offset can hold it. An offset inside that unit's
// header, or past its end, gives null.
const Unit* Units::unit_holding(std::uint64_t info_offset) const {
    auto after =
        std::upper_bound(units_.begin(), units_.end(), info_offset,
                         [](std::uint64_t place, const Unit& unit) { return place < unit.offset; });
    if (after == units_.begin())
        return nullptr;
    const Unit& unit = *(after - 1);
    return info_offset >= unit.first_die && info_offset < unit.end ? &unit : nullptr;
}

const AbbreviationTable& Units::abbreviations(const Unit& unit) {
    // Keyed by table offset, not by unit, so units with a common table share one object.
    std::unique_ptr<AbbreviationTable>& table = abbreviations_[unit.abbrev_offset];
    if (!table)
        table = std::make_unique<AbbreviationTable>(sections_.abbrev, unit.abbrev_offset);
    return *table;
}

std::string_view Units::text(const Unit& unit, const FormValue& value) const {
    switch (value.kind) {
        case ValueKind::Text:
            return value.text;
        case ValueKind::StrOffset:
            return strings_.str.at(value.number);
        case ValueKind::LineStrOffset:
            return strings_.line_str.at(value.number);
        case ValueKind::StrIndex: {
            const std::uint64_t size = unit.format.offset_size;
            // Bounding the index first keeps the multiplication from wrapping. The bound is loose:
            // with 40 bytes of 4-byte offsets index 10 passes, but reading at 40 fails and
            // entry.ok() turns it into an empty text.
            if (value.number > sections_.str_offsets.size() / size)
                return {};
            ByteReader entry(sections_.str_offsets, unit.str_offsets_base + value.number * size);
            const std::uint64_t offset = entry.unsigned_of(size);
            return entry.ok() ? strings_.str.at(offset) : std::string_view();
        }
        default:
            return {};
    }
}

// Values of other kinds give nothing. An index is looked up in .debug_addr from the unit's
// addr_base, with the same loose bound and final check as in text().
std::optional<std::uint64_t> Units::address(const Unit& unit, const FormValue& value) const {
    if (value.kind == ValueKind::Address)
        return value.number;
    if (value.kind != ValueKind::AddressIndex)
        return std::nullopt;
    const std::uint64_t size = unit.format.address_size;
    if (value.number > sections_.addr.size() / size)
        return std::nullopt;
    ByteReader entry(sections_.addr, unit.addr_base + value.number * size);
    const std::uint64_t address = entry.unsigned_of(size);
    return entry.ok() ? std::optional<std::uint64_t>(address) : std::nullopt;
}

std::optional<std::uint64_t> Units::reference(const Unit& unit, const FormValue& value) const {
    if (value.kind == ValueKind::GlobalRef)
        return value.number;
    // The value counts from the unit's header, not its first entry: 0x2f in a unit at 0x200 means
    // 0x22f. A GlobalRef is already a section offset and is passed on unchecked.
    if (value.kind == ValueKind::Reference && value.number < unit.end - unit.offset)
        return unit.offset + value.number;
    return std::nullopt;
}

// `base` is the address that relative entries count from until the list sets another;
// CodeRanges::resolve() passes the unit's low_pc. A list that breaks off yields the ranges read so
// far.
std::vector<AddressRange> Units::ranges(const Unit& unit, const FormValue& value,
                                        std::uint64_t base) const {
    std::vector<AddressRange> found;
    const std::uint8_t size = unit.format.address_size;
    const auto add = [&](std::uint64_t start, std::uint64_t end) {
        // Empty ranges are dropped, as are those whose end is below their start.
        if (start < end)
            found.push_back(AddressRange{start, end});
    };
    if (unit.format.version < 5) {
        // Constants count as well because DWARF before version 4 writes section offsets in plain
        // data forms.
        if (value.kind != ValueKind::SectionOffset && value.kind != ValueKind::Constant)
            return found;
        ByteReader list(sections_.ranges, value.number + unit.ranges_base);
        while (list.ok() && !list.at_end()) {
            const std::uint64_t start = list.unsigned_of(size);
            const std::uint64_t end = list.unsigned_of(size);
            if (!list.ok() || (start == 0 && end == 0))
                break;
            // An all-ones start marks a new base instead of a range. With base 0x1000, the pair
            // 0x10, 0x20 gives 0x1010-0x1020; after 0xffffffff, 0x5000 in a unit with 4-byte
            // addresses the same pair gives 0x5010-0x5020.
            if (start == all_ones(size))
                base = end;
            else
                add(base + start, base + end);
        }
        return found;
    }
    std::uint64_t offset = value.number;
    if (value.kind == ValueKind::RangeIndex) {
        const std::uint64_t entry_size = unit.format.offset_size;
        if (value.number > sections_.rnglists.size() / entry_size)
            return found;
        ByteReader table(sections_.rnglists, unit.rnglists_base + value.number * entry_size);
        // The base is used twice, to find the slot and to place the list, since slots hold offsets
        // from it. With base 12 and 4-byte offsets, index 1 reads the slot at 16; a value of 8
        // there puts the list at 20.
        offset = unit.rnglists_base + table.unsigned_of(entry_size);
        if (!table.ok())
            return found;
    } else if (value.kind != ValueKind::SectionOffset) {
        return found;
    }
    const auto indexed = [&](std::uint64_t index) {
        return address(unit, FormValue{ValueKind::AddressIndex, index, {}}).value_or(0);
    };
    ByteReader list(sections_.rnglists, offset);
    while (list.ok() && !list.at_end()) {
        const std::uint8_t kind = list.u8();
        switch (kind) {
            case 0:  // end_of_list
                return found;
            case 1:  // base_addressx
                base = indexed(list.uleb());
                break;
            case 2: {  // startx_endx
                // The start is read in its own statement, here and in the cases below, because C++
                // does not fix the order in which call arguments are evaluated, and the operands
                // must be read in the order they are stored.
                const std::uint64_t start = indexed(list.uleb());
                add(start, indexed(list.uleb()));
                break;
            }
            case 3: {  // startx_length
                const std::uint64_t start = indexed(list.uleb());
                add(start, start + list.uleb());
                break;
            }
            case 4: {  // offset_pair
                const std::uint64_t start = list.uleb();
                // Of the kinds that add a range, only this one counts from the base; the others
                // give a full start address.
                add(base + start, base + list.uleb());
                break;
            }
            case 5:  // base_address
                base = list.unsigned_of(size);
                break;
            case 6: {  // start_end
                const std::uint64_t start = list.unsigned_of(size);
                add(start, list.unsigned_of(size));
                break;
            }
            case 7: {  // start_length
                const std::uint64_t start = list.unsigned_of(size);
                add(start, start + list.uleb());
                break;
            }
            // The operands of an unknown kind have an unknown length, so the next entry cannot be
            // found.
            default:
                return found;
        }
    }
    return found;
}

// Values are kept undecoded, since the bases they may need can come later in the same entry.
void CodeRanges::note(const AttributeForm& attribute, const FormValue& value) {
    if (attribute.name == dw::kAtLowPc)
        low_ = value;
    else if (attribute.name == dw::kAtHighPc)
        high_ = value;
    else if (attribute.name == dw::kAtRanges)
        ranges_ = value;
}

// A range list takes precedence over low_pc and high_pc. A unit may have both a list and a low_pc,
// which then serves as the list's base.
std::vector<AddressRange> CodeRanges::resolve(const Units& units, const Unit& unit) const {
    if (ranges_)
        return units.ranges(unit, *ranges_, unit.low_pc);
    if (!low_ || !high_)
        return {};
    const std::optional<std::uint64_t> low = units.address(unit, *low_);
    if (!low)
        return {};
    // A constant high_pc is the length of the code.
    const std::optional<std::uint64_t> high =
        high_->kind == ValueKind::Constant ? std::optional<std::uint64_t>(*low + high_->number)
                                           : units.address(unit, *high_);
    // This also drops a length of 0 and a sum that wrapped past 64 bits.
    if (!high || *high <= *low)
        return {};
    return {AddressRange{*low, *high}};
}

}  // namespace run_front_end::debug_info
