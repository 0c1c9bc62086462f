// The shipped effects as the board runs them on its pieces.
#include <gtest/gtest.h>

#include "data/ImageLib.h"
#include "game/board/ParticleSystem.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Zest::Testing
{
namespace
{

std::unique_ptr<MemoryImage> LoadPicture(const std::string& path)
{
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(std::string(ZEST_CONTENT_DATA) + "/" + path);
    if (!decoded) return nullptr;
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight());
    return image;
}

// A lightning topping looks like any other but for the glow its effect casts; the effect is drawn behind the
// piece, so only what it throws past the piece's edge is ever seen. At every moment, some bright glow must stand
// clear of the widest topping by a few pixels, or the player cannot tell the piece from its neighbours.
TEST(ShippedEffects, LightningGlowStandsClearOfItsPiece)
{
    std::unique_ptr<MemoryImage> sprite = LoadPicture("images/particles/spark.png");
    ASSERT_TRUE(sprite);
    int pieceHalf = 0;
    for (const char* topping : {"grib", "chees", "paprika", "pomedor", "ananas", "krevetca"})
    {
        std::unique_ptr<MemoryImage> piece = LoadPicture(std::string("images/gameplay/") + topping + ".png");
        ASSERT_TRUE(piece) << topping;
        pieceHalf = std::max({pieceHalf, piece->GetWidth() / 2, piece->GetHeight() / 2});
    }
    EffectLibrary library;
    // As the board attaches it: 20 steps a second, moved to the piece after each of its 10 ms updates.
    ParticleSystem glow(library, std::string(ZEST_CONTENT_DATA) + "/effects/lighting.psi", sprite.get(), 20.0f, false);
    const float cx = 400, cy = 300;
    glow.FireAt(cx, cy);
    int fewest = ParticleSystem::kMaxParticles;
    for (int update = 0; update < 400; ++update)
    {
        glow.Update(0.01f);
        glow.MoveTo(cx, cy);
        if (update < 100) continue; // the first second lights it up
        int clear = 0;
        for (int i = 0; i < glow.LiveCount(); ++i)
        {
            const Particle p = glow.At(i);
            const float half = sprite->GetWidth() * p.size / 2;
            const float reach = std::max(std::fabs(p.x - cx), std::fabs(p.y - cy)) + half;
            if (p.colour[3] >= 0.2f && reach >= pieceHalf + 6) ++clear;
        }
        fewest = std::min(fewest, clear);
    }
    EXPECT_GE(fewest, 4) << "bright particles reaching 6 pixels past a " << 2 * pieceHalf << "-pixel piece";
}

} // namespace
} // namespace Zest::Testing
