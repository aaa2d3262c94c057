// Routines of split units (-gsplit-dwarf): a skeleton unit in the executable, its split
// unit in a .dwo file or a .dwp package; only a split unit with the skeleton's id is read.

#include <gtest/gtest.h>

#include <string>

#include "debug_file_images.h"
#include "object_sections.h"
#include "source_lookup.h"
#include "split_units.h"

namespace run_front_end::debug_info {
namespace {

using namespace testing_images;

constexpr std::uint64_t kLow = 0x1000;
constexpr std::uint32_t kLength = 0x40;
constexpr const char* kRoutine = "split_routine";

// A unit's bytes after its length field, with the length put in front.
ByteVector with_length(const ByteVector& body) {
    ByteWriter unit;
    unit.u32(body.size());
    unit.bytes.insert(unit.bytes.end(), body.begin(), body.end());
    return unit.bytes;
}

// The executable: one skeleton unit covering [kLow, kLow + kLength), naming "unit.dwo" in
// "/builds". DWARF 5 keeps the id in the unit's header, DWARF 4 (GNU) in an attribute.
ByteVector executable(int version, std::uint64_t dwo_id) {
    ByteWriter abbrev;
    abbrev.uleb(1).uleb(version >= 5 ? 0x4a : 0x11).u8(0);
    abbrev.uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06);                          // low_pc, high_pc
    abbrev.uleb(version >= 5 ? 0x76 : 0x2130).uleb(0x08).uleb(0x1b).uleb(0x08);  // names
    if (version < 5)
        abbrev.uleb(0x2131).uleb(0x07);  // GNU_dwo_id
    abbrev.uleb(0).uleb(0).uleb(0);
    ByteWriter unit;
    if (version >= 5)
        unit.u16(5).u8(4).u8(8).u32(0).u64(dwo_id);
    else
        unit.u16(4).u32(0).u8(8);
    unit.uleb(1).u64(kLow).u32(kLength).text("unit.dwo").text("/builds");
    if (version < 5)
        unit.u64(dwo_id);
    return elf_image({{".debug_info", with_length(unit.bytes)}, {".debug_abbrev", abbrev.bytes}});
}

// The split unit's sections: a compile unit holding one routine over the skeleton's code.
std::pair<ByteVector, ByteVector> split_unit(int version, std::uint64_t dwo_id) {
    ByteWriter abbrev;
    abbrev.uleb(1).uleb(0x11).u8(1);
    if (version < 5)
        abbrev.uleb(0x2131).uleb(0x07);
    abbrev.uleb(0).uleb(0);
    abbrev.uleb(2).uleb(0x2e).u8(0).uleb(0x03).uleb(0x08).uleb(0x11).uleb(0x01).uleb(0x12).uleb(
        0x06);
    abbrev.uleb(0).uleb(0).uleb(0);
    ByteWriter unit;
    if (version >= 5)
        unit.u16(5).u8(5).u8(8).u32(0).u64(dwo_id).uleb(1);
    else
        unit.u16(4).u32(0).u8(8).uleb(1).u64(dwo_id);
    unit.uleb(2).text(kRoutine).u64(kLow).u32(kLength).u8(0);
    return {with_length(unit.bytes), abbrev.bytes};
}

ByteVector dwo_file(int version, std::uint64_t dwo_id) {
    auto [info, abbrev] = split_unit(version, dwo_id);
    return elf_image({{".debug_info.dwo", info}, {".debug_abbrev.dwo", abbrev}});
}

// A package holding the split unit after 16 bytes of another unit's, indexed under
// `indexed_id` (version 2 of the index, two slots).
ByteVector package(int version, std::uint64_t dwo_id, std::uint64_t indexed_id) {
    auto [info, abbrev] = split_unit(version, dwo_id);
    ByteVector padded(16, 0xee);
    padded.insert(padded.end(), info.begin(), info.end());
    ByteWriter index;
    index.u32(2).u32(2).u32(1).u32(2);
    const std::uint64_t slot = indexed_id & 1;
    index.u64(slot == 0 ? indexed_id : 0).u64(slot == 1 ? indexed_id : 0);
    index.u32(slot == 0 ? 1 : 0).u32(slot == 1 ? 1 : 0);
    index.u32(1).u32(3);                        // columns: info, abbrev
    index.u32(16).u32(0);                       // offsets
    index.u32(info.size()).u32(abbrev.size());  // sizes
    return elf_image({{".debug_info.dwo", padded},
                      {".debug_abbrev.dwo", abbrev},
                      {".debug_cu_index", index.bytes}});
}

std::string routine_at(MemoryFiles& files, const ByteVector& binary, std::uint64_t address) {
    const std::optional<ObjectDebugData> data = find_debug_sections(binary);
    if (!data)
        return "(executable not read)";
    SplitUnits split("/bin/probe", files.opener());
    SourceLookup lookup(data->sections, &split);
    const std::vector<SourceFrame> frames = lookup.frames_at(address);
    return frames.empty() ? "" : frames.front().routine;
}

constexpr std::uint64_t kId = 0x1122334455667788;
constexpr std::uint64_t kOtherId = 0x1122334455667789;

struct Case {
    const char* name;
    int version;
    std::uint64_t dwo_file_id;      // 0: no .dwo file
    std::uint64_t package_unit_id;  // 0: no package
    std::uint64_t package_index_id;
    const char* expected;
};

class SplitUnitsFound : public testing::TestWithParam<Case> {};

TEST_P(SplitUnitsFound, OnlyASplitUnitWithTheSkeletonsIdGivesRoutines) {
    const Case& c = GetParam();
    MemoryFiles files;
    if (c.dwo_file_id != 0)
        files.add("/builds/unit.dwo", dwo_file(c.version, c.dwo_file_id));
    if (c.package_unit_id != 0)
        files.add("/bin/probe.dwp", package(c.version, c.package_unit_id, c.package_index_id));
    const ByteVector binary = executable(c.version, kId);
    EXPECT_EQ(routine_at(files, binary, kLow + 4), c.expected);
    EXPECT_EQ(routine_at(files, binary, kLow + kLength), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUnitsFound,
    testing::Values(Case{"dwo5", 5, kId, 0, 0, kRoutine}, Case{"dwo4", 4, kId, 0, 0, kRoutine},
                    Case{"dwo5_other_build", 5, kOtherId, 0, 0, ""},
                    Case{"dwo4_other_build", 4, kOtherId, 0, 0, ""}, Case{"no_dwo", 5, 0, 0, 0, ""},
                    Case{"package", 4, 0, kId, kId, kRoutine},
                    // An index that names the id, over a unit of another build.
                    Case{"package_unit_of_other_build", 4, 0, kOtherId, kId, ""},
                    // A package without the unit: its .dwo file is read instead.
                    Case{"package_without_the_unit", 4, kId, kOtherId, kOtherId, kRoutine}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(SplitUnitsFound, APackageComesBeforeTheDwoFile) {
    MemoryFiles files;
    files.add("/builds/unit.dwo", dwo_file(5, kOtherId));
    files.add("/bin/probe.dwp", package(5, kId, kId));
    EXPECT_EQ(routine_at(files, executable(5, kId), kLow), kRoutine);
}

TEST(SplitUnitsFound, ADwoFileBesideTheExecutableIsReadWhenItsBuildFolderIsGone) {
    MemoryFiles files;
    files.add("/bin/unit.dwo", dwo_file(5, kId));
    EXPECT_EQ(routine_at(files, executable(5, kId), kLow), kRoutine);
}

TEST(SplitUnitsFound, ASplitUnitsDataDroppedBetweenLookupsIsReadAgain) {
    MemoryFiles files;
    files.add("/builds/unit.dwo", dwo_file(5, kId));
    const ByteVector binary = executable(5, kId);
    const std::optional<ObjectDebugData> data = find_debug_sections(binary);
    ASSERT_TRUE(data);
    SplitUnits split("/bin/probe", files.opener());
    SourceLookup lookup(data->sections, &split, 0);
    for (int round = 0; round < 3; ++round) {
        const std::vector<SourceFrame> frames = lookup.frames_at(kLow + 4);
        ASSERT_FALSE(frames.empty()) << round;
        EXPECT_EQ(frames.front().routine, kRoutine);
    }
}

}  // namespace
}  // namespace run_front_end::debug_info
