// The data of units that lookups keep, within a budget: a unit whose data was dropped is read
// again, and a lookup that reads other units for a name keeps what it reads until it ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_file_images.h"
#include "object_sections.h"
#include "source_lookup.h"

namespace run_front_end::debug_info {
namespace {

using namespace testing_images;

constexpr std::uint64_t kFirstLow = 0x1000;
constexpr std::uint64_t kSecondLow = 0x2000;
constexpr std::uint32_t kLength = 0x40;

// Two units of DWARF 4 sharing one abbreviation table. The first holds a routine whose
// declaration (and so its name) is in the second, in namespace "space"; the second holds that
// declaration and a routine of its own, "space::own".
ByteVector two_units() {
    ByteWriter abbrev;
    abbrev.uleb(1).uleb(0x11).u8(1).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06).uleb(0).uleb(0);
    abbrev.uleb(2).uleb(0x2e).u8(0).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06);
    abbrev.uleb(0x47).uleb(0x10).uleb(0).uleb(0);  // the declaration it completes, as ref_addr
    abbrev.uleb(3).uleb(0x39).u8(1).uleb(0x03).uleb(0x08).uleb(0).uleb(0);
    abbrev.uleb(4).uleb(0x2e).u8(0).uleb(0x03).uleb(0x08).uleb(0).uleb(0);
    abbrev.uleb(5).uleb(0x2e).u8(0).uleb(0x03).uleb(0x08).uleb(0x11).uleb(0x01);
    abbrev.uleb(0x12).uleb(0x06).uleb(0).uleb(0);
    abbrev.uleb(0);

    // The second unit starts after the first, whose size is fixed: its length field (4),
    // header (7), unit entry (1 + 8 + 4), routine (1 + 8 + 4 + 4) and end (1).
    constexpr std::uint32_t kFirstSize = 4 + 7 + 13 + 17 + 1;
    ByteWriter first;
    first.u16(4).u32(0).u8(8);
    first.uleb(1).u64(kFirstLow).u32(kLength);
    // The declaration: the second unit's length field, header, unit entry and namespace.
    first.uleb(2).u64(kFirstLow).u32(kLength).u32(kFirstSize + 4 + 7 + 13 + 7);
    first.u8(0);

    ByteWriter second;
    second.u16(4).u32(0).u8(8);
    second.uleb(1).u64(kSecondLow).u32(kLength);
    second.uleb(3).text("space");
    second.uleb(4).text("declared");
    second.uleb(5).text("own").u64(kSecondLow).u32(kLength);
    second.u8(0).u8(0);

    ByteWriter info;
    info.u32(first.bytes.size());
    info.bytes.insert(info.bytes.end(), first.bytes.begin(), first.bytes.end());
    EXPECT_EQ(info.bytes.size(), kFirstSize);
    info.u32(second.bytes.size());
    info.bytes.insert(info.bytes.end(), second.bytes.begin(), second.bytes.end());
    return elf_image({{".debug_info", info.bytes}, {".debug_abbrev", abbrev.bytes}});
}

std::string routine_at(SourceLookup& lookup, std::uint64_t address) {
    const std::vector<SourceFrame> frames = lookup.frames_at(address);
    return frames.empty() ? "(none)" : frames.front().routine;
}

TEST(UnitDataBudget, UnitsDroppedBetweenLookupsAreReadAgainAndNamesAcrossUnitsHold) {
    const ByteVector binary = two_units();
    const std::optional<ObjectDebugData> data = find_debug_sections(binary);
    ASSERT_TRUE(data);
    // With no budget every lookup starts with nothing kept; with the default one both units
    // stay. Both give the same names, lookup after lookup.
    for (const std::size_t budget : {std::size_t{0}, SourceLookup::kUnitDataBudget}) {
        SCOPED_TRACE(budget);
        SourceLookup lookup(data->sections, nullptr, budget);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(routine_at(lookup, kFirstLow + 4), "space::declared");
            EXPECT_EQ(routine_at(lookup, kSecondLow + 4), "space::own");
        }
        EXPECT_EQ(routine_at(lookup, kSecondLow + kLength), "(none)");
    }
}

}  // namespace
}  // namespace run_front_end::debug_info
