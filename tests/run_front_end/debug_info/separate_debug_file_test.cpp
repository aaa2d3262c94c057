// Finding a stripped file's debug data in a file of its own: by build-id and by
// .gnu_debuglink, where a candidate that fails its check is passed over.

#include <gtest/gtest.h>

#include <string>

#include "crc32.h"
#include "debug_file_images.h"
#include "separate_debug_file.h"

namespace run_front_end::debug_info {
namespace {

using namespace testing_images;

TEST(Crc32, IsTheCrcOfZlibAndGnuDebuglink) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32(Bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
              0xCBF43926u);
    EXPECT_EQ(crc32(Bytes()), 0u);
}

const ByteVector kBuildId = {0xab, 0xcd, 0xef, 0x01};

// A debug file: DWARF (any bytes will do here) and its build-id. `tag` makes files differ.
ByteVector debug_file(const ByteVector& build_id, std::uint8_t tag) {
    return elf_image(
        {{".debug_info", {1, 2, 3, tag}}, {".note.gnu.build-id", build_id_note(build_id)}});
}

// A stripped executable that links to "probe.debug" with `crc`, and has `build_id`.
ByteVector stripped(std::uint32_t crc, const ByteVector& build_id) {
    ByteWriter link;
    link.text("probe.debug");
    while (link.bytes.size() % 4 != 0)
        link.u8(0);
    link.u32(crc);
    std::vector<Section> sections = {{".gnu_debuglink", link.bytes}};
    if (!build_id.empty())
        sections.push_back({".note.gnu.build-id", build_id_note(build_id)});
    return elf_image(sections);
}

std::uint32_t crc_of(const ByteVector& bytes) {
    return crc32(Bytes(bytes));
}

std::optional<std::string> found_path(MemoryFiles& files, const ByteVector& executable) {
    const std::optional<ObjectDebugData> data = find_debug_sections(executable);
    if (!data)
        return "(executable not read)";
    std::optional<SeparateDebugFile> found =
        find_separate_debug_file(*data, "/opt/app/bin/probe", files.opener(), "/debug-root");
    if (!found)
        return std::nullopt;
    EXPECT_FALSE(found->data.sections.info.empty());
    return found->path;
}

TEST(SeparateDebugFile, ALinkedFileWhoseCrcDiffersIsPassedOverForTheNextPlace) {
    const ByteVector good = debug_file(kBuildId, 1);
    const ByteVector other_build = debug_file(kBuildId, 2);
    MemoryFiles files;
    files.add("/opt/app/bin/probe.debug", other_build);
    files.add("/opt/app/bin/.debug/probe.debug", good);
    EXPECT_EQ(found_path(files, stripped(crc_of(good), {})), "/opt/app/bin/.debug/probe.debug");
    // Every place holds a file of another build: nothing is taken.
    MemoryFiles wrong;
    wrong.add("/opt/app/bin/probe.debug", other_build);
    wrong.add("/opt/app/bin/.debug/probe.debug", other_build);
    wrong.add("/debug-root/opt/app/bin/probe.debug", other_build);
    EXPECT_EQ(found_path(wrong, stripped(crc_of(good), {})), std::nullopt);
    EXPECT_EQ(wrong.asked().size(), 3u);
}

TEST(SeparateDebugFile, TheDebugRootMirrorsTheExecutablesFolder) {
    const ByteVector good = debug_file(kBuildId, 1);
    MemoryFiles files;
    files.add("/debug-root/opt/app/bin/probe.debug", good);
    EXPECT_EQ(found_path(files, stripped(crc_of(good), {})), "/debug-root/opt/app/bin/probe.debug");
}

TEST(SeparateDebugFile, ByBuildIdOnlyAFileOfTheSameBuildIdIsTaken) {
    const std::string by_id = "/debug-root/.build-id/ab/cdef01.debug";
    const ByteVector same = debug_file(kBuildId, 1);
    const ByteVector other_id = debug_file({0xab, 0xcd, 0xef, 0x02}, 1);
    MemoryFiles files;
    files.add(by_id, same);
    // The build-id comes first, so a wrong link does not matter.
    EXPECT_EQ(found_path(files, stripped(0, kBuildId)), by_id);

    MemoryFiles mismatched;
    mismatched.add(by_id, other_id);
    EXPECT_EQ(found_path(mismatched, stripped(0, kBuildId)), std::nullopt);
    // The link is still followed after a build-id file that is not the executable's.
    mismatched.add("/opt/app/bin/probe.debug", same);
    EXPECT_EQ(found_path(mismatched, stripped(crc_of(same), kBuildId)), "/opt/app/bin/probe.debug");
}

TEST(SeparateDebugFile, ALinkNameThatIsAPathIsNotFollowed) {
    for (const char* name : {"../probe.debug", "sub/probe.debug", "", ".."}) {
        ByteWriter link;
        link.text(name);
        while (link.bytes.size() % 4 != 0)
            link.u8(0);
        link.u32(0);
        EXPECT_FALSE(debug_link_of(link.bytes)) << name;
    }
    // A link cut before its CRC.
    ByteWriter cut;
    cut.text("probe.debug");
    EXPECT_FALSE(debug_link_of(cut.bytes));
}

}  // namespace
}  // namespace run_front_end::debug_info
