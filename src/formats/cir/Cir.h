#pragma once
// A parsed .cir mesh file: materials, a block of bone records and meshes of
// vertices and triangles. Bone, vertex and triangle records keep the file's
// packed little-endian layout so that each array is filled by one copy.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/PackedArray.h"

namespace morvek {

struct TCirMaterial {
    std::string Name1;
    std::string Name2;
    std::uint32_t Value1 = 0;  // carried, not interpreted
    std::uint32_t Value2 = 0;
    std::uint32_t Value3 = 0;
    std::int32_t Number = 0;
};

struct TCirMatLib {
    std::vector<TCirMaterial> Materials;
};

// Four 32-bit words as raw bits; shown as integers, hex words or floats.
struct TCirBone {
    std::array<std::uint32_t, 4> Words;
};

struct TCirUnknownBlockA {
    std::uint32_t Value = 0;  // carried, not interpreted
    PackedArray<TCirBone> Bones;
};

struct TCirVertex {
    std::array<std::uint8_t, 44> Raw;  // carried, not interpreted
    std::int32_t Bone1;
    std::int32_t Bone2;
    std::uint32_t Value;  // carried, not interpreted
};

struct TCirTriangle {
    std::array<std::uint8_t, 12> Raw;  // carried, only counted
};

static_assert(sizeof(TCirBone) == 16 && sizeof(TCirVertex) == 56 && sizeof(TCirTriangle) == 12,
              "records must match the file layout");

struct TCirMesh {
    std::int32_t MaterInd = 0;  // shown, never checked against the materials
    PackedArray<TCirVertex> Vertix;
    PackedArray<TCirTriangle> Triangles;
};

struct TMeshs {
    std::uint32_t Value = 0;  // carried, not interpreted
    std::vector<TCirMesh> Items;
};

struct TCirFile {
    std::array<std::uint8_t, 20> Header{};  // stored as read, not interpreted
    TCirMatLib MatLib;
    TCirUnknownBlockA BlockA;
    TMeshs Meshs;
};

void ClearCir(TCirFile& cir);

// Parses a CIR from `bytes` into `cir` (cleared first). True when every
// mesh was read; false on a wrong signature (told to `notices` as a beep and
// "Wrong signature 1"),
// on a negative count, or when the bytes end before the counts and lengths
// are satisfied. What was read before the failing step stays.
bool ReadCirFile(ByteView bytes, TCirFile& cir, Notices& notices);

}  // namespace morvek
