#pragma once
// Builds .cir bytes for tests and the demo archive.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvek::testing {

struct CirFixtureMaterial {
    std::string name1;
    std::string name2;
    std::int32_t number = 0;
};

struct CirFixtureMesh {
    std::int32_t materInd = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> vertexBones;  // Bone1, Bone2 per vertex
    std::int32_t triangles = 0;
};

struct CirFixture {
    std::vector<CirFixtureMaterial> materials;
    std::vector<std::array<std::uint32_t, 4>> bones;
    std::vector<CirFixtureMesh> meshes;
    std::string signature = "-noselgroup-";
};

std::string BuildCir(const CirFixture& cir);

// A mesh of `vertices` vertices whose bone indices run through 0..bones-1.
CirFixtureMesh LargeMesh(std::int32_t vertices, std::int32_t triangles, std::int32_t bones);

}  // namespace morvek::testing
