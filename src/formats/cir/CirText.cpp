/*
 * Renders a parsed CIR as text with CR LF line ends. CirTextSource lays its output out as
 * sections, each a line count and an appender called once per line index. Next walks them with a
 * section and index cursor, so a caller can pull the text in pieces, while Rest, CirSummaryText
 * and CirDisplayText pull all of it. The summary head is built once, up front; bone, material and
 * mesh lines are formatted on demand from the record, which is held by reference.
 */
#include "CirText.h"

#include <bit>
#include <bitset>

#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"

namespace morvek {

namespace {

constexpr const char* kLineEnd = "\r\n";
// The bitset in CirBoneGaps has one bit for each index from 0 to this value.
constexpr int kHighestGapIndex = 255;

// Calls visit(v) with the selected bone-index field of every vertex.
template <class Visit> void ForEachBoneIndex(const TCirFile& cir, std::int32_t field, Visit&& visit)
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
        // The word's bits are reinterpreted as a float, not converted as a number.
        return FixedText(static_cast<double>(std::bit_cast<float>(word)), 7);
    }
}

}  // namespace

BoneRange CirBoneRange(const TCirFile& cir, std::int32_t field)
{
    // The start values are reversed so that the first vertex sets both; with no vertex they come
    // back unchanged, with Min above Max.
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
    // Clamping keeps the bitset index in range: min -5 and max 300 scan 0 to 255. With no vertex,
    // 2147483647 and -2147483647 clamp to 255 and 0, so the loop runs nothing and the result is
    // empty.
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

namespace {

std::string SummaryHead(const TCirFile& cir)
{
    const auto boneCount = static_cast<std::int32_t>(cir.BlockA.Bones.size());
    std::string text = "Bones Count: " + std::to_string(boneCount) + " [ " +
                       HexText(static_cast<std::uint32_t>(boneCount)) + " ]" + kLineEnd;
    AppendFieldLines(text, cir, 1, "Bone1");
    AppendFieldLines(text, cir, 2, "Bone2");
    return text;
}

void AppendBoneRow(const TCirFile& cir, std::int32_t level, std::size_t i, std::string& text)
{
    text += std::to_string(i);
    text += ')';
    for (std::uint32_t word : cir.BlockA.Bones[i].Words) {
        text += ' ';
        text += BoneWordText(word, level);
    }
    text += kLineEnd;
}

void AppendMaterialLine(const TCirFile& cir, std::size_t i, std::string& text)
{
    const TCirMaterial& material = cir.MatLib.Materials[i];
    text += std::to_string(i) + " " + material.Name1 + " :: " + material.Name2 +
            " :: " + std::to_string(material.Number) + kLineEnd;
}

void AppendMeshLine(const TCirFile& cir, std::size_t i, std::string& text)
{
    const TCirMesh& mesh = cir.Meshs.Items[i];
    text += std::to_string(i) + ")   MaterInd:" + std::to_string(mesh.MaterInd) +
            "  Vertix:" + std::to_string(mesh.Vertix.size()) + "  Triangles:" + std::to_string(mesh.Triangles.size()) +
            kLineEnd;
}

}  // namespace

CirTextSource::CirTextSource(const TCirFile& cir, std::optional<std::int32_t> boneLevel)
{
    const auto emptyLine = [](std::size_t, std::string& text) { text += kLineEnd; };
    // The head is one section of count 1, so Next counts the whole multi-line summary as one line.
    sections_.push_back({1, [head = SummaryHead(cir)](std::size_t, std::string& text) { text += head; }});
    if (boneLevel) {
        // Level 3 adds no bone rows. The bone appender holds cir by reference, which is why the
        // record must outlive the source.
        if (*boneLevel != 3)
            sections_.push_back({cir.BlockA.Bones.size(), [&cir, level = *boneLevel](std::size_t i, std::string& text) {
                                     AppendBoneRow(cir, level, i, text);
                                 }});
        return;
    }
    // The bone-level path has already returned, so material and mesh lines appear only in the
    // display text.
    sections_.push_back({1, emptyLine});
    sections_.push_back(
        {cir.MatLib.Materials.size(), [&cir](std::size_t i, std::string& text) { AppendMaterialLine(cir, i, text); }});
    sections_.push_back({1, emptyLine});
    sections_.push_back(
        {cir.Meshs.Items.size(), [&cir](std::size_t i, std::string& text) { AppendMeshLine(cir, i, text); }});
}

std::string CirTextSource::Next(std::size_t lines)
{
    std::string text;
    for (; lines > 0 && !AtEnd(); --lines) {
        // Finished and zero-count sections are skipped before each line, so a CIR with no
        // materials passes straight to the next section.
        while (!AtEnd() && index_ >= sections_[section_].count) {
            ++section_;
            index_ = 0;
        }
        if (AtEnd())
            break;
        sections_[section_].append(index_++, text);
    }
    // Advancing again after the last line taken makes AtEnd true at once, so a caller looping on
    // AtEnd makes no extra empty call.
    while (!AtEnd() && index_ >= sections_[section_].count) {
        ++section_;
        index_ = 0;
    }
    return text;
}

std::string CirTextSource::Rest()
{
    std::string text;
    while (!AtEnd())
        text += Next(4096);
    return text;
}

std::string CirSummaryText(const TCirFile& cir, std::int32_t level)
{
    return CirTextSource(cir, level).Rest();
}

std::string CirMeshText(const TCirFile& cir)
{
    std::string text;
    for (std::size_t i = 0; i < cir.MatLib.Materials.size(); ++i)
        AppendMaterialLine(cir, i, text);
    text += kLineEnd;
    for (std::size_t i = 0; i < cir.Meshs.Items.size(); ++i)
        AppendMeshLine(cir, i, text);
    return text;
}

std::string CirDisplayText(const TCirFile& cir)
{
    return CirTextSource(cir, std::nullopt).Rest();
}

}  // namespace morvek
