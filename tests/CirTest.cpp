/*
 * Checks how .cir bytes are read into TCirFile and the text views made from it. BuildCir writes
 * whole files from a CirFixture, and ByteWriter spells out bytes by hand where a field must hold
 * an odd value. Failed reads are checked for what they leave in the record and for the beep and
 * message events that RecordingEvents captures. The text tests set the decimal separator
 * themselves and set it to '\0' when they end.
 */
#include <gtest/gtest.h>

#include <bit>

#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/NumberFormat.h"
#include "fixtures/CirBuilder.h"
#include "formats/cir/Cir.h"
#include "formats/cir/CirText.h"
#include "support/RecordingEvents.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using namespace morvek::testing;

// Every read here goes through ReadCirFile with the same PresentAfterCall argument.
bool Read(const std::string& bytes, TCirFile& cir)
{
    return ReadCirFile(AsBytes(bytes), cir, PresentAfterCall{});
}

std::string Zeros(std::size_t count)
{
    return std::string(count, '\0');
}

// Each value becomes the Bone1 of one vertex, paired with 0.
CirFixtureMesh MeshWithBone1(std::vector<std::int32_t> values)
{
    CirFixtureMesh mesh;
    for (std::int32_t v : values)
        mesh.vertexBones.emplace_back(v, 0);
    return mesh;
}

// The float's bit pattern, used to put floats in the raw bone words: 1.0f gives 0x3F800000,
// printed as 1065353216 at level 1.
std::uint32_t FloatBits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

TEST(ReadCirFile, TheSmallestWellFormedFileIs52BytesAndEmpty)
{
    RecordingEvents events;
    const std::string bytes = BuildCir({});
    // 52 = 20 header bytes + material count, a word, bone count and a word (4 bytes each) + the
    // 12-byte signature + the 4-byte mesh count.
    ASSERT_EQ(bytes.size(), 52u);
    TCirFile cir;
    EXPECT_TRUE(Read(bytes, cir));
    EXPECT_EQ(cir.Header[0], 0xA0);
    EXPECT_EQ(cir.Header[19], 0xA0 + 19);
    EXPECT_TRUE(cir.MatLib.Materials.empty());
    EXPECT_TRUE(cir.BlockA.Bones.empty());
    EXPECT_TRUE(cir.Meshs.Items.empty());
    EXPECT_TRUE(events.events.empty());
}

TEST(ReadCirFile, ReadsMaterialsBonesAndMeshesWithTheirRecords)
{
    CirFixture fixture;
    fixture.materials = {{"stone", "stone.tga", 7}, {"", "", -1}};
    fixture.bones = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    fixture.meshes = {MeshWithBone1({3, 9}), {-4, {}, 0}};
    fixture.meshes[0].triangles = 2;
    TCirFile cir;
    // Bytes after the last mesh do not make the read fail.
    ASSERT_TRUE(Read(BuildCir(fixture) + "trailing bytes", cir));
    ASSERT_EQ(cir.MatLib.Materials.size(), 2u);
    EXPECT_EQ(cir.MatLib.Materials[0].Name1, "stone");
    EXPECT_EQ(cir.MatLib.Materials[0].Name2, "stone.tga");
    EXPECT_EQ(cir.MatLib.Materials[0].Number, 7);
    EXPECT_EQ(cir.MatLib.Materials[0].Value3, 0x33333333u);
    EXPECT_EQ(cir.BlockA.Value, 0xB10CAu);
    ASSERT_EQ(cir.BlockA.Bones.size(), 2u);
    EXPECT_EQ(cir.BlockA.Bones[1].Words, (std::array<std::uint32_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(cir.Meshs.Value, 0x3E5u);
    ASSERT_EQ(cir.Meshs.Items.size(), 2u);
    const TCirMesh& mesh = cir.Meshs.Items[0];
    ASSERT_EQ(mesh.Vertix.size(), 2u);
    EXPECT_EQ(mesh.Vertix[1].Bone1, 9);
    EXPECT_EQ(mesh.Vertix[1].Raw[43], 43);
    EXPECT_EQ(mesh.Vertix[1].Value, 0x7A1u);
    EXPECT_EQ(mesh.Triangles.size(), 2u);
    EXPECT_EQ(cir.Meshs.Items[1].MaterInd, -4);
    EXPECT_TRUE(cir.Meshs.Items[1].Vertix.empty());
}

TEST(ReadCirFile, TheSignatureIgnoresLetterCaseOnly)
{
    TCirFile cir;
    for (const char* accepted : {"-NOSELGROUP-", "-NoSelGroup-"}) {
        RecordingEvents events;
        CirFixture fixture;
        fixture.signature = accepted;
        EXPECT_TRUE(Read(BuildCir(fixture), cir)) << accepted;
        EXPECT_TRUE(events.events.empty());
    }
    // A signature of the wrong length, or with a different non-letter, fails. Materials read
    // before the signature are kept, and the meshes after it are not read.
    for (const char* rejected : {"-noselgroup_", "_noselgroup-", "-noselgroup"}) {
        RecordingEvents events;
        CirFixture fixture;
        fixture.materials = {{"kept", "", 1}};
        fixture.signature = rejected;
        fixture.meshes = {MeshWithBone1({1})};
        EXPECT_FALSE(Read(BuildCir(fixture), cir)) << rejected;
        // Unlike the cut and oversized files below, a wrong signature beeps and shows a message.
        EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Wrong signature 1"}));
        EXPECT_EQ(cir.MatLib.Materials.size(), 1u);
        EXPECT_TRUE(cir.Meshs.Items.empty());
    }
}

TEST(ReadCirFile, ZeroAndNegativeStringLengthsGiveEmptyNamesAndConsumeNothing)
{
    ByteWriter bytes;
    bytes.Raw(Zeros(20)).I32(2);
    // A material record is Name1's length and bytes, Number, Name2's length and bytes, then three
    // words. A negative length such as -5 reads no bytes and gives an empty name.
    bytes.I32(0).I32(11).I32(-5).U32(0).U32(0).U32(0);  // empty names, Number 11
    bytes.I32(-1).I32(12).I32(2).Raw("ab").U32(0).U32(0).U32(0);
    // Then the word, bone count, word, signature and mesh count that close an empty file.
    bytes.U32(0).I32(0).U32(0).Raw("-noselgroup-").I32(0);
    TCirFile cir;
    ASSERT_TRUE(Read(bytes.Bytes(), cir));
    EXPECT_EQ(cir.MatLib.Materials[0].Name1, "");
    EXPECT_EQ(cir.MatLib.Materials[0].Number, 11);
    EXPECT_EQ(cir.MatLib.Materials[1].Number, 12);
    EXPECT_EQ(cir.MatLib.Materials[1].Name2, "ab");
}

TEST(ReadCirFile, CountsThatTheBytesCannotHoldStopReadingWithoutAllocating)
{
    RecordingEvents events;
    const std::string header(20, '\0');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative material count", header + ByteWriter().I32(-1).Bytes()},
        {"huge material count", header + ByteWriter().I32(INT32_MAX).Bytes()},
        {"huge string", header + ByteWriter().I32(1).I32(INT32_MAX).Raw(Zeros(40)).Bytes()},
        {"huge bone count", header + ByteWriter().I32(0).U32(0).I32(0x10000000).Raw(Zeros(64)).Bytes()},
        {"negative mesh count", BuildCir({}).substr(0, 48) + ByteWriter().I32(-3).Bytes()},
        {"huge vertex count",
         BuildCir({}).substr(0, 48) + ByteWriter().I32(1).I32(0).I32(INT32_MAX).Raw(Zeros(200)).Bytes()},
        {"cut inside a mesh", BuildCir({{}, {}, {MeshWithBone1({1, 2, 3})}}).substr(0, 120)},
        {"nothing after the header", header},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        TCirFile cir;
        EXPECT_FALSE(Read(c.bytes, cir)) << c.what;
        // The huge-string case reads a material count of 1 before failing, so at most one material
        // may be left. No bone array may be built from a count the bytes cannot hold.
        EXPECT_LE(cir.MatLib.Materials.size(), 1u) << c.what;
        EXPECT_TRUE(cir.BlockA.Bones.empty()) << c.what;
    }
    // None of these failures beeps or shows a message.
    EXPECT_TRUE(events.events.empty());
}

TEST(ReadCirFile, ASecondReadKeepsNothingOfTheFirst)
{
    CirFixture first;
    first.materials = {{"a", "b", 1}};
    first.bones = {{1, 1, 1, 1}};
    first.meshes = {MeshWithBone1({1})};
    TCirFile cir;
    ASSERT_TRUE(Read(BuildCir(first), cir));
    // Ten bytes are too short for the header. The failed read still puts them in the header,
    // leaves byte 10 at 0, and empties every list.
    EXPECT_FALSE(Read(std::string(10, '\x55'), cir));
    EXPECT_EQ(cir.Header[0], 0x55);
    EXPECT_EQ(cir.Header[10], 0);
    EXPECT_TRUE(cir.MatLib.Materials.empty());
    EXPECT_TRUE(cir.BlockA.Bones.empty());
    EXPECT_TRUE(cir.Meshs.Items.empty());
}

TEST(CirSummaryText, AnEmptyRecordGivesFiveLinesAtEveryLevel)
{
    // With no vertices the ranges keep their start values, 2147483647 and -2147483647, and the
    // unused-bone lists are empty.
    const std::string expected = "Bones Count: 0 [ 0 ]\r\n"
                                 "Bone1: min: 2147483647 max -2147483647\r\n"
                                 "Unused bones: \r\n"
                                 "Bone2: min: 2147483647 max -2147483647\r\n"
                                 "Unused bones: \r\n";
    const TCirFile cir;
    for (std::int32_t level : {3, 0, 1, 2, 7, -1})
        EXPECT_EQ(CirSummaryText(cir, level), expected) << level;
    // With no materials and no meshes, only the empty line between the two lists remains.
    EXPECT_EQ(CirMeshText(cir), "\r\n");
}

TEST(CirSummaryText, BoneRowsFollowTheLevel)
{
    SetDecimalSeparator('.');
    TCirFile cir;
    cir.BlockA.Bones = {{{FloatBits(1.0f), 0, 0, 0xFFFFFFFFu}}};
    // Level 3 gives the five summary lines alone. The other levels add one row per bone after
    // them.
    const std::string head = CirSummaryText(cir, 3);
    // Level 1 prints the words as signed decimals (0xFFFFFFFF is -1) and level 2 as eight hex
    // digits. Level 0 or any other level prints them as floats with seven decimals, where the
    // all-ones word is NAN.
    EXPECT_EQ(CirSummaryText(cir, 1), head + "0) 1065353216 0 0 -1\r\n");
    EXPECT_EQ(CirSummaryText(cir, 2), head + "0) 3F800000 00000000 00000000 FFFFFFFF\r\n");
    EXPECT_EQ(CirSummaryText(cir, 0), head + "0) 1.0000000 0.0000000 0.0000000 NAN\r\n");
    SetDecimalSeparator(',');
    EXPECT_EQ(CirSummaryText(cir, 5), head + "0) 1,0000000 0,0000000 0,0000000 NAN\r\n");
    SetDecimalSeparator('\0');

    cir.BlockA.Bones.resize(26);
    // The count is also shown in hex: 26 is 1A.
    EXPECT_EQ(CirSummaryText(cir, 3).substr(0, 22), "Bones Count: 26 [ 1A ]");
}

TEST(CirBoneRange, RangesAndGapsOverEveryMesh)
{
    struct Case {
        std::vector<std::int32_t> bone1;
        std::int32_t min, max;
        std::string gaps;
    };
    std::string all;
    for (int i = 0; i <= 255; ++i)
        all += std::to_string(i) + " ";
    // Gaps are the unused values in the bone range after both ends are clamped to 0..255. {-7,-2}
    // clamps to 0..0, so 0 is a gap; {256,999} clamps to 255..255; {-1,300} clamps to 0..255,
    // where every value is unused.
    const Case cases[] = {
        {{0, 1, 3, 3, 5}, 0, 5, "2 4 "}, {{-1, 300}, -1, 300, all}, {{-7, -2}, -7, -2, "0 "},
        {{256, 999}, 256, 999, "255 "},  {{4, 4}, 4, 4, ""},        {{INT32_MIN, INT32_MAX}, INT32_MIN, INT32_MAX, all},
    };
    for (const Case& c : cases) {
        TCirFile cir;
        // Split across two meshes: the range spans all of them.
        const auto half = c.bone1.begin() + static_cast<std::ptrdiff_t>(c.bone1.size() / 2);
        for (const auto& part :
             {std::vector<std::int32_t>(c.bone1.begin(), half), std::vector<std::int32_t>(half, c.bone1.end())}) {
            TCirMesh mesh;
            for (std::int32_t v : part)
                mesh.Vertix.push_back(TCirVertex{{}, v, 0, 0});
            cir.Meshs.Items.push_back(mesh);
        }
        const BoneRange range = CirBoneRange(cir, 1);
        EXPECT_EQ(range.Min, c.min);
        EXPECT_EQ(range.Max, c.max);
        EXPECT_EQ(CirBoneGaps(cir, 1, range.Min, range.Max), c.gaps);
        EXPECT_EQ(CirBoneRange(cir, 2).Max, 0);
    }
}

TEST(CirMeshText, ListsMaterialsThenAnEmptyLineThenMeshes)
{
    TCirFile cir;
    cir.MatLib.Materials = {{"", "", 0, 0, 0, 3}, {"wood", "wood.tga", 0, 0, 0, -2}};
    TCirMesh mesh;
    mesh.MaterInd = 2;
    mesh.Vertix.resize(120);
    mesh.Triangles.resize(96);
    cir.Meshs.Items = {mesh};
    // Each material line is its index, Name1, Name2 and the record's last field, with " :: "
    // between them. Each mesh line gives MaterInd and the vertex and triangle counts.
    EXPECT_EQ(CirMeshText(cir), "0  ::  :: 3\r\n"
                                "1 wood :: wood.tga :: -2\r\n"
                                "\r\n"
                                "0)   MaterInd:2  Vertix:120  Triangles:96\r\n");
}

TEST(FixedText, SevenDecimalsWithSpecialValuesAndAnExponentForHugeOnes)
{
    SetDecimalSeparator('.');
    // -0.0 prints with no sign, 0.12345675 rounds up at the seventh decimal, and the float nearest
    // 0.1 prints as 0.1000000. 123456789012345678 prints in full as the nearest double, while 1e18
    // and the larger magnitudes here switch to an exponent.
    const std::pair<double, std::string> cases[] = {
        {0.0, "0.0000000"},
        {-0.0, "0.0000000"},
        {-1.5, "-1.5000000"},
        {0.12345675, "0.1234568"},
        {static_cast<double>(std::bit_cast<float>(0x3DCCCCCDu)), "0.1000000"},
        {123456789012345678.0, "123456789012345680.0000000"},
        {1e18, "1.0000000E+18"},
        {static_cast<double>(std::bit_cast<float>(0x7F7FFFFFu)), "3.4028235E+38"},
        {-1e30, "-1.0000000E+30"},
        {std::bit_cast<float>(0xFF800000u), "-INF"},
        {std::bit_cast<float>(0x7F800000u), "INF"},
        {std::bit_cast<float>(0xFFC00000u), "NAN"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FixedText(value, 7), text);
    SetDecimalSeparator('\0');
}

}  // namespace
}  // namespace morvek
