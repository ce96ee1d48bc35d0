#include "BigPictures.h"

#include "encoders/TmEncoder.h"
#include "encoders/XmgEncoder.h"

namespace morvek::bench {

namespace {
constexpr std::uint8_t kFill[3] = {40, 90, 200};
}

const encoders::RgbPicture& BigCard()
{
    static const encoders::RgbPicture card = encoders::TestCard(kBigSide, kBigSide, kFill);
    return card;
}

const std::string& BigLumaChromaXmg()
{
    static const std::string xmg = encoders::EncodeXmg(BigCard(), kFill, encoders::XmgTileKinds::LumaChromaOnly);
    return xmg;
}

const std::string& BigTexture()
{
    static const std::string tm = [] {
        encoders::TmFileSpec texture;
        texture.chunks = {encoders::ColourCubePalette(), encoders::EncodeTmImage("big", BigCard())};
        return encoders::BuildTm(texture);
    }();
    return tm;
}

}  // namespace morvek::bench
