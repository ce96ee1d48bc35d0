/*
 * Builds the large benchmark pictures lazily, once each, as function statics. There is a kBigSide
 * square test card, that card as a lossy XMG, and that card as a TM with a palette and its image.
 * Both encodings call BigCard, so the card is built once, on whichever first call needs it.
 */
#include "BigPictures.h"

#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"

namespace morvek::bench {

namespace {
constexpr std::uint8_t kFill[3] = {40, 90, 200};
}

const fixtures::RgbPicture& BigCard()
{
    static const fixtures::RgbPicture card = fixtures::TestCard(kBigSide, kBigSide, kFill);
    return card;
}

const std::string& BigLumaChromaXmg()
{
    static const std::string xmg = fixtures::EncodeXmg(BigCard(), kFill, XmgEncoding::Lossy);
    return xmg;
}

const std::string& BigTexture()
{
    static const std::string tm = [] {
        fixtures::TmFileSpec texture;
        texture.chunks = {fixtures::ColourCubePalette(), fixtures::EncodeTmImage("big", BigCard())};
        return fixtures::BuildTm(texture);
    }();
    return tm;
}

}  // namespace morvek::bench
