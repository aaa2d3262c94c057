#include "package_index.h"

namespace run_front_end::debug_info {
namespace {

// Section identifiers of the index's columns (the same numbers in both versions, but for
// 8, which is the range lists only in version 5).
constexpr std::uint32_t kColumnInfo = 1;
constexpr std::uint32_t kColumnAbbrev = 3;
constexpr std::uint32_t kColumnStrOffsets = 6;
constexpr std::uint32_t kColumnRnglists = 8;

constexpr std::uint64_t kHeaderSize = 16;

}  // namespace

std::optional<PackageIndex> PackageIndex::read(Bytes cu_index) {
    ByteReader header(cu_index);
    PackageIndex index;
    // Version 5 writes its number in two bytes followed by two bytes of padding.
    index.version_ = header.u32();
    index.columns_ = header.u32();
    index.units_ = header.u32();
    index.slots_ = header.u32();
    if (!header.ok() || (index.version_ != 2 && index.version_ != 5) || index.columns_ == 0)
        return std::nullopt;
    // Slots (an id and a row each), a row of column names, and two tables of units × columns.
    const std::uint64_t needed = kHeaderSize + std::uint64_t{index.slots_} * 12 +
                                 std::uint64_t{index.columns_} * 4 +
                                 std::uint64_t{index.units_} * index.columns_ * 8;
    if (needed > cu_index.size())
        return std::nullopt;
    index.index_ = cu_index;
    return index;
}

std::optional<DebugSections> PackageIndex::unit_sections(const DebugSections& package,
                                                         std::uint64_t dwo_id) const {
    if (slots_ == 0)
        return std::nullopt;
    // An open hash table: the id's low bits pick the first slot, its high bits the step.
    // Each slot is looked at once at most, even in a table that is not a power of two.
    const std::uint64_t mask = slots_ - 1;
    const bool power_of_two = (slots_ & mask) == 0;
    std::uint64_t slot = power_of_two ? dwo_id & mask : dwo_id % slots_;
    const std::uint64_t step = power_of_two ? ((dwo_id >> 32) & mask) | 1 : 1;
    const std::uint64_t ids = kHeaderSize;
    const std::uint64_t rows = ids + std::uint64_t{slots_} * 8;
    std::uint32_t row = 0;
    for (std::uint32_t probe = 0; probe < slots_; ++probe) {
        ByteReader id(index_, ids + slot * 8);
        ByteReader at(index_, rows + slot * 4);
        const std::uint64_t found = id.u64();
        const std::uint32_t found_row = at.u32();
        if (!id.ok() || !at.ok() || (found == 0 && found_row == 0))
            return std::nullopt;
        if (found == dwo_id) {
            row = found_row;
            break;
        }
        slot = power_of_two ? (slot + step) & mask : (slot + 1) % slots_;
    }
    if (row == 0 || row > units_)
        return std::nullopt;

    const std::uint64_t names = rows + std::uint64_t{slots_} * 4;
    const std::uint64_t offsets = names + std::uint64_t{columns_} * 4;
    const std::uint64_t sizes = offsets + std::uint64_t{units_} * columns_ * 4;
    DebugSections unit;
    unit.str = package.str;
    for (std::uint32_t column = 0; column < columns_; ++column) {
        ByteReader name(index_, names + column * 4);
        ByteReader offset(index_, offsets + (std::uint64_t{row - 1} * columns_ + column) * 4);
        ByteReader size(index_, sizes + (std::uint64_t{row - 1} * columns_ + column) * 4);
        const std::uint32_t section = name.u32();
        const std::uint64_t start = offset.u32();
        const std::uint64_t length = size.u32();
        if (!name.ok() || !offset.ok() || !size.ok())
            return std::nullopt;
        const Bytes* whole = nullptr;
        Bytes* part = nullptr;
        if (section == kColumnInfo) {
            whole = &package.info;
            part = &unit.info;
        } else if (section == kColumnAbbrev) {
            whole = &package.abbrev;
            part = &unit.abbrev;
        } else if (section == kColumnStrOffsets) {
            whole = &package.str_offsets;
            part = &unit.str_offsets;
        } else if (section == kColumnRnglists && version_ == 5) {
            whole = &package.rnglists;
            part = &unit.rnglists;
        } else {
            continue;
        }
        if (start > whole->size() || length > whole->size() - start)
            return std::nullopt;
        *part = whole->subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }
    return unit;
}

}  // namespace run_front_end::debug_info
