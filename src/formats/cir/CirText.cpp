#include "CirText.h"

#include <bit>
#include <bitset>

#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"

namespace morvek {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kHighestGapIndex = 255;

// Calls visit(v) with the selected bone-index field of every vertex.
template <class Visit>
void ForEachBoneIndex(const TCirFile& cir, std::int32_t field, Visit&& visit)
{
    for (const TCirMesh& mesh : cir.Meshs.Items)
        for (const TCirVertex& vertex : mesh.Vertix)
            visit(field == 1 ? vertex.Bone1 : vertex.Bone2);
}

void AppendFieldLines(std::string& text, const TCirFile& cir, std::int32_t field, const char* label)
{
    const BoneRange range = CirBoneRange(cir, field);
    text += std::string(label) + ": min: " + std::to_string(range.Min) + " max " + std::to_string(range.Max) + kLineEnd;
    text += "Unused bones: " + CirBoneGaps(cir, field, range.Min, range.Max) + kLineEnd;
}

std::string BoneWordText(std::uint32_t word, std::int32_t level)
{
    switch (level) {
    case 1:
        return std::to_string(static_cast<std::int32_t>(word));
    case 2:
        return HexText(word, 8);
    default:
        return FixedText(static_cast<double>(std::bit_cast<float>(word)), 7);
    }
}

}  // namespace

BoneRange CirBoneRange(const TCirFile& cir, std::int32_t field)
{
    BoneRange range{2147483647, -2147483647};
    ForEachBoneIndex(cir, field, [&range](std::int32_t v) {
        if (v > range.Max)
            range.Max = v;
        if (v < range.Min)
            range.Min = v;
    });
    return range;
}

std::string CirBoneGaps(const TCirFile& cir, std::int32_t field, std::int32_t min, std::int32_t max)
{
    const std::int32_t lo = ClampInt(min, 0, kHighestGapIndex);
    const std::int32_t hi = ClampInt(max, 0, kHighestGapIndex);
    std::bitset<kHighestGapIndex + 1> used;
    ForEachBoneIndex(cir, field, [&](std::int32_t v) {
        if (InRange(v, lo, hi))
            used.set(static_cast<std::size_t>(v));
    });
    std::string text;
    for (std::int32_t i = lo; i <= hi; ++i)
        if (!used.test(static_cast<std::size_t>(i)))
            text += std::to_string(i) + " ";
    return text;
}

std::string CirSummaryText(const TCirFile& cir, std::int32_t level)
{
    const auto& bones = cir.BlockA.Bones;
    const auto boneCount = static_cast<std::int32_t>(bones.size());
    std::string text = "Bones Count: " + std::to_string(boneCount) + " [ " +
                       HexText(static_cast<std::uint32_t>(boneCount)) + " ]" + kLineEnd;
    AppendFieldLines(text, cir, 1, "Bone1");
    AppendFieldLines(text, cir, 2, "Bone2");
    if (level == 3)
        return text;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        text += std::to_string(i);
        text += ')';
        for (std::uint32_t word : bones[i].Words) {
            text += ' ';
            text += BoneWordText(word, level);
        }
        text += kLineEnd;
    }
    return text;
}

std::string CirMeshText(const TCirFile& cir)
{
    std::string text;
    const auto& materials = cir.MatLib.Materials;
    for (std::size_t i = 0; i < materials.size(); ++i)
        text += std::to_string(i) + " " + materials[i].Name1 + " :: " + materials[i].Name2 + " :: " +
                std::to_string(materials[i].Number) + kLineEnd;
    text += kLineEnd;
    const auto& meshes = cir.Meshs.Items;
    for (std::size_t i = 0; i < meshes.size(); ++i)
        text += std::to_string(i) + ")   MaterInd:" + std::to_string(meshes[i].MaterInd) +
                "  Vertix:" + std::to_string(meshes[i].Vertix.size()) +
                "  Triangles:" + std::to_string(meshes[i].Triangles.size()) + kLineEnd;
    return text;
}

std::string CirDisplayText(const TCirFile& cir)
{
    return CirSummaryText(cir, 3) + kLineEnd + CirMeshText(cir);
}

}  // namespace morvek
