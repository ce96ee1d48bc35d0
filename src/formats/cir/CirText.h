#pragma once
// Texts that describe a parsed CIR: the bones summary at four detail levels
// and the material and mesh lines. Lines end with CR LF.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Cir.h"

namespace morvek {

struct BoneRange {
    std::int32_t Min;
    std::int32_t Max;
};

// Level 3: counts, ranges and unused indices only; then one row per bone:
// level 1 signed integers, level 2 hex words, any other level floats.
std::string CirSummaryText(const TCirFile& cir, std::int32_t level);
std::string CirMeshText(const TCirFile& cir);
// What the window shows for a CIR: the level-3 summary, an empty line's
// CR LF, then the material and mesh lines.
std::string CirDisplayText(const TCirFile& cir);

// The same texts made a few lines at a time, so that a CIR of millions of
// meshes is shown or printed without its whole text in memory. The record
// must outlive the source.
class CirTextSource {
public:
    // No level: the display text; level 3: the summary alone; any other
    // level: the summary and the bone rows.
    CirTextSource(const TCirFile& cir, std::optional<std::int32_t> boneLevel);

    bool AtEnd() const { return section_ >= sections_.size(); }
    // Up to `lines` more lines (the summary counts as one).
    std::string Next(std::size_t lines);
    // Everything not yet taken.
    std::string Rest();

private:
    struct Section {
        std::size_t count;
        std::function<void(std::size_t index, std::string& text)> append;
    };
    std::vector<Section> sections_;
    std::size_t section_ = 0;
    std::size_t index_ = 0;
};

// Smallest and largest value of Bone1 (field 1) or Bone2 (field 2) over
// every vertex; 2147483647 and -2147483647 when there is no vertex.
BoneRange CirBoneRange(const TCirFile& cir, std::int32_t field);
// The indices from min to max, clamped to 0..255, that no vertex uses in
// the field, each followed by a space.
std::string CirBoneGaps(const TCirFile& cir, std::int32_t field, std::int32_t min, std::int32_t max);

}  // namespace morvek
