/*
 * Serialises a CirFixture into .cir bytes through one ByteWriter, in a fixed order: twenty leading
 * bytes, the materials, the bone words, the signature, then each mesh. Every list is preceded by
 * its count as a 32-bit int. Vertex payloads and triangle indices are generated here rather than
 * taken from the fixture. LargeMesh fills a mesh's bone pairs from a simple formula.
 */
#include "CirBuilder.h"

#include "ByteWriter.h"

namespace morvek::testing {

namespace {

void AppendString(ByteWriter& out, const std::string& text)
{
    // The prefix is the byte count, and no terminator follows; "abc" becomes I32(3) then three
    // bytes.
    out.I32(static_cast<std::int32_t>(text.size())).Raw(text);
}

}  // namespace

std::string BuildCir(const CirFixture& cir)
{
    ByteWriter out;
    // Writes the bytes 0xA0 through 0xB3.
    for (int i = 0; i < 20; ++i)
        out.U8(static_cast<std::uint8_t>(0xA0 + i));
    out.I32(static_cast<std::int32_t>(cir.materials.size()));
    for (const CirFixtureMaterial& material : cir.materials) {
        AppendString(out, material.name1);
        out.I32(material.number);
        AppendString(out, material.name2);
        out.U32(0x11111111).U32(0x22222222).U32(0x33333333);
    }
    // Each bone is four 32-bit words with no separator, so the count alone sizes this block.
    out.U32(0xB10CA).I32(static_cast<std::int32_t>(cir.bones.size()));
    for (const auto& bone : cir.bones)
        for (std::uint32_t word : bone)
            out.U32(word);
    // The signature goes out raw, with no length prefix or terminator.
    out.U32(0x3E5).Raw(cir.signature).I32(static_cast<std::int32_t>(cir.meshes.size()));
    for (const CirFixtureMesh& mesh : cir.meshes) {
        out.I32(mesh.materInd).I32(static_cast<std::int32_t>(mesh.vertexBones.size()));
        for (const auto& [bone1, bone2] : mesh.vertexBones) {
            // Every vertex carries the same 44 bytes, 0 to 43, ahead of its two bone indices.
            for (int i = 0; i < 44; ++i)
                out.U8(static_cast<std::uint8_t>(i));
            out.I32(bone1).I32(bone2).U32(0x7A1);
        }
        out.I32(mesh.triangles);
        // Triangle t gets indices t, t+1, t+2; two triangles write 0,1,2 then 1,2,3.
        for (std::int32_t t = 0; t < mesh.triangles; ++t)
            out.U32(static_cast<std::uint32_t>(t)).U32(static_cast<std::uint32_t>(t + 1)).U32(static_cast<std::uint32_t>(t + 2));
    }
    return out.Bytes();
}

CirFixtureMesh LargeMesh(std::int32_t vertices, std::int32_t triangles, std::int32_t bones)
{
    CirFixtureMesh mesh;
    mesh.vertexBones.reserve(static_cast<std::size_t>(vertices));
    for (std::int32_t i = 0; i < vertices; ++i)
        mesh.vertexBones.emplace_back(i % bones, (i / 3) % bones);
    mesh.triangles = triangles;
    return mesh;
}

}  // namespace morvek::testing
