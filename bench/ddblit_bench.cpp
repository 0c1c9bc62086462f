// Surface blit benchmark: our 5-6-5 and X8R8G8B8 surface routines (blended and additive full-layer blits, and the
// bilinear rotated blit) beside pixman doing the like job (OVER, ADD, OVER through a bilinear rotation) on
// destinations of the same format. Before timing, each pair's pictures are compared and the largest difference
// printed beside its bound. A ratio is printed only where both sides do the same work with the same result: the
// 32-bit blended and additive blits (the game draws on a 32-bit surface), each with our SSE2 form beside the AVX2
// one. The rest is printed without a ratio and says why: 5-6-5 is not the game's surface and its blends differ by
// several steps, the converting forms do a conversion pixman does not, and the rotated pictures differ. Ours draws
// from what it keeps with a source, made on the first draw and kept until the pixels change: its display-format
// copy and, for the white add onto 32 bits, its add words (the converting rows make the copy again on every call).
#include "graphics/BlendSpans.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Debug.h"
#include "platform/Surfaces.h"
#include "platform/Window.h"

#include "BenchRatio.h"
#include "BenchScreen.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zest;

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSprite = 256;
constexpr double kAngle = 0.5; // radians, about 29 degrees

// A layer tiled with 64x64 round sprites: transparent corners, an opaque body, a translucent ring and an
// anti-aliased rim.
std::vector<uint32_t> MakeLayer(int width, int height, int tile)
{
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    const double c = (tile - 1) / 2.0, r = tile * 0.44;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double dist = std::hypot(x % tile - c, y % tile - c);
            uint32_t a = uint32_t(std::clamp(r - dist, 0.0, 1.0) * 255.0 + 0.5);
            if (dist > r * 0.64 && dist < r * 0.78) a = std::min<uint32_t>(a, 160);
            const uint32_t red = uint32_t((x * 7) & 0xFF), g = uint32_t((y * 5) & 0xFF), b = uint32_t((x + y) & 0xFF);
            px[size_t(y) * size_t(width) + size_t(x)] = (a << 24) | (red << 16) | (g << 8) | b;
        }
    return px;
}

std::vector<uint32_t> MakeBackground()
{
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i * 2654435761u) >> 8 & 0x7F7F7F);
    return px;
}

// A headless display in 5-6-5 (bits 16) or X8R8G8B8 (bits 32) with an opaque surface image to draw on.
struct Ours
{
    BenchScreen::HeadlessDevice display;
    std::unique_ptr<DDImage> dest;
    MemoryImage layer{nullptr};
    MemoryImage sprite{nullptr};

    explicit Ours(int bits) : display(bits, kWidth, kHeight)
    {
        dest = std::make_unique<DDImage>(display.device.get());
        const std::vector<uint32_t> bg = MakeBackground(), layerPx = MakeLayer(kWidth, kHeight, 64),
                                    spritePx = MakeLayer(kSprite, kSprite, kSprite);
        dest->SetBits(bg.data(), kWidth, kHeight);
        if (!dest->CreateSurfaceFromBits()) std::fprintf(stderr, "no surface for the destination\n");
        layer.SetBits(layerPx.data(), kWidth, kHeight);
        sprite.SetBits(spritePx.data(), kSprite, kSprite);
    }
};

struct Pixman
{
    std::vector<uint32_t> layerPx, spritePx;
    pixman_image_t* layer = nullptr;
    pixman_image_t* sprite = nullptr;
    BenchScreen::PixmanDest screen;

    explicit Pixman(int bits, bool additive = false) : screen(bits, MakeBackground(), kWidth, kHeight)
    {
        // pixman's fast ADD needs a destination with alpha; the background is opaque, so its colours come out
        // exactly as onto X8R8G8B8 (the alpha byte saturates at 255, as ours keeps it).
        if (additive && bits == 32)
        {
            pixman_image_unref(screen.image);
            screen.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, screen.px.data(), kWidth * 4);
        }
        layerPx = BenchScreen::Premultiplied(MakeLayer(kWidth, kHeight, 64));
        spritePx = BenchScreen::Premultiplied(MakeLayer(kSprite, kSprite, kSprite));
        layer = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, layerPx.data(), kWidth * 4);
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, spritePx.data(), kSprite * 4);
        // The sprite turned about its centre onto the destination's centre, the way ours turns it (a positive
        // angle is anticlockwise on the screen: X = c dx + s dy, Y = -s dx + c dy). pixman maps destination
        // pixels back to the source, so it takes the inverse: dx = c X - s Y, dy = s X + c Y.
        const double c = std::cos(kAngle), s = std::sin(kAngle);
        const double dcx = kWidth / 2.0, dcy = kHeight / 2.0, scx = kSprite / 2.0, scy = kSprite / 2.0;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(-s);
        t.matrix[0][2] = pixman_double_to_fixed(scx - (c * dcx - s * dcy));
        t.matrix[1][0] = pixman_double_to_fixed(s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(scy - (s * dcx + c * dcy));
        pixman_image_set_transform(sprite, &t);
        pixman_image_set_filter(sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(sprite, PIXMAN_REPEAT_NONE);
    }
    ~Pixman()
    {
        pixman_image_unref(layer);
        pixman_image_unref(sprite);
    }
};

// The rotated sprite's destination bounds (what pixman is asked to composite).
int RotatedExtent()
{
    return int(std::ceil(kSprite * (std::abs(std::cos(kAngle)) + std::abs(std::sin(kAngle))))) + 2;
}

void BM_OursBlend(benchmark::State& state)
{
    Ours o(int(state.range(0)));
    for (auto _ : state)
    {
        o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_PixmanOver(benchmark::State& state)
{
    Pixman p(int(state.range(0)));
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, p.layer, nullptr, p.screen.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_OursAdditive(benchmark::State& state)
{
    Ours o(int(state.range(0)));
    for (auto _ : state)
    {
        o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_ADDITIVE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The blended blit with the source's display-format copy made again for every call, as pixman converts its
// 8-8-8-8 source to the destination format on every call.
void BM_OursBlendConverting(benchmark::State& state)
{
    Ours o(int(state.range(0)));
    for (auto _ : state)
    {
        o.layer.FreeDisplayData();
        o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_OursAdditiveConverting(benchmark::State& state)
{
    Ours o(int(state.range(0)));
    for (auto _ : state)
    {
        o.layer.FreeDisplayData();
        o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_ADDITIVE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Ours held to SSE2, the widest instruction set pixman has code for.
void BM_OursBlendSse2(benchmark::State& state)
{
    const SpanIsa previous = SetSpanIsa(SpanIsa::Sse2);
    BM_OursBlend(state);
    SetSpanIsa(previous);
}

void BM_OursAdditiveSse2(benchmark::State& state)
{
    const SpanIsa previous = SetSpanIsa(SpanIsa::Sse2);
    BM_OursAdditive(state);
    SetSpanIsa(previous);
}

void BM_PixmanAdd(benchmark::State& state)
{
    Pixman p(int(state.range(0)), true);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_ADD, p.layer, nullptr, p.screen.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_OursRotated(benchmark::State& state)
{
    Ours o(int(state.range(0)));
    const float x = kWidth / 2.0f - kSprite / 2.0f, y = kHeight / 2.0f - kSprite / 2.0f;
    for (auto _ : state)
    {
        o.dest->BltRotated(&o.sprite, x, y, Rect(0, 0, kSprite, kSprite), Rect(0, 0, kWidth, kHeight), Color::White,
                           DRAWMODE_NORMAL, kAngle, kSprite / 2.0f, kSprite / 2.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
}

void BM_PixmanRotated(benchmark::State& state)
{
    Pixman p(int(state.range(0)));
    const int e = RotatedExtent(), x = kWidth / 2 - e / 2, y = kHeight / 2 - e / 2;
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, p.sprite, nullptr, p.screen.image, x, y, 0, 0, x, y, e, e);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
}

BENCHMARK(BM_OursBlend)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOver)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursAdditive)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanAdd)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursBlendConverting)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursAdditiveConverting)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursBlendSse2)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursAdditiveSse2)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursRotated)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanRotated)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// ---- Pictures compared before timing --------------------------------------------------------------------------

// A destination pixel as ARGB, the low bits a 5-6-5 pixel does not hold left 0 (as our read-back gives them).
uint32_t PixmanPixel(const Pixman& p, int bits, size_t i)
{
    if (bits == 32) return 0xFF000000u | p.screen.px[i];
    const uint16_t v = reinterpret_cast<const uint16_t*>(p.screen.px.data())[i];
    return 0xFF000000u | uint32_t(v >> 11) << 19 | uint32_t((v >> 5) & 63) << 10 | uint32_t(v & 31) << 3;
}

// The largest difference of any channel of any pixel, in steps of the destination's channel width, and the share
// of pixels that differ at all.
struct Difference
{
    int steps = 0;
    double share = 0;
};

Difference Compare(Ours& o, const Pixman& p, int bits)
{
    const uint32_t* ours = o.dest->GetBits();
    Difference d;
    size_t differing = 0;
    const size_t n = size_t(kWidth) * kHeight;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t a = ours[i], b = PixmanPixel(p, bits, i);
        if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) ++differing;
        for (int ch = 0; ch < 3; ++ch)
        {
            const int step = bits == 32 ? 1 : (ch == 1 ? 4 : 8);
            const int shift = 16 - 8 * ch;
            d.steps = std::max(d.steps, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) / step);
        }
    }
    d.share = double(differing) / double(n);
    return d;
}

// Every pair draws once from the same start; false when a difference passes its bound.
bool CheckPictures()
{
    struct Check
    {
        const char* name;
        int bits;
        int bound; // in steps of the destination's channels
        const char* why;
    };
    // 32 bits: ours rounds the exact mix once, pixman rounds its own way (and its source was premultiplied by
    // truncation): one step apart at most. 5-6-5: ours scales source and destination by 5-bit factors (a step of
    // 1/32 of the alpha) where pixman widens to 8 bits, blends and truncates, so blends land up to six steps
    // apart; the additive forms add the same premultiplied source, narrowed by each.
    const Check checks[] = {
        {"565 blended", 16, 6, "5-bit blend factors against pixman's 8-bit blend"},
        {"565 additive", 16, 1, "premultiplied by (a + 1) >> 8 against a / 255"},
        {"888 blended", 32, 1, "rounding"},
        {"888 additive", 32, 1, "premultiplied by (a + 1) >> 8 against a / 255"},
        {"565 rotated", 16, 0, nullptr},
        {"888 rotated", 32, 0, nullptr},
    };
    bool ok = true;
    for (int k = 0; k < 6; ++k)
    {
        const Check& c = checks[k];
        Ours o(c.bits);
        Pixman p(c.bits, k == 1 || k == 3);
        const int e = RotatedExtent(), px = kWidth / 2 - e / 2, py = kHeight / 2 - e / 2;
        switch (k % 2 + (k >= 4 ? 2 : 0))
        {
        case 0:
            o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_NORMAL);
            pixman_image_composite32(PIXMAN_OP_OVER, p.layer, nullptr, p.screen.image, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
            break;
        case 1:
            o.dest->Blt(&o.layer, 0, 0, Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_ADDITIVE);
            pixman_image_composite32(PIXMAN_OP_ADD, p.layer, nullptr, p.screen.image, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
            break;
        default:
            o.dest->BltRotated(&o.sprite, kWidth / 2.0f - kSprite / 2.0f, kHeight / 2.0f - kSprite / 2.0f,
                               Rect(0, 0, kSprite, kSprite), Rect(0, 0, kWidth, kHeight), Color::White, DRAWMODE_NORMAL,
                               kAngle, kSprite / 2.0f, kSprite / 2.0f);
            pixman_image_composite32(PIXMAN_OP_OVER, p.sprite, nullptr, p.screen.image, px, py, 0, 0, px, py, e, e);
            break;
        }
        const Difference d = Compare(o, p, c.bits);
        if (c.why)
        {
            std::printf("check %-13s largest difference %d step(s), bound %d (%s); %.1f%% of pixels differ\n", c.name,
                        d.steps, c.bound, c.why, d.share * 100.0);
            ok = ok && d.steps <= c.bound;
        }
        else
        {
            // Both turn the same sprite the same way with bilinear filtering, but ours samples at the pixel's
            // corner in 16.16 steps and keeps every sample inside the sprite, while pixman samples at pixel
            // centres and filters the sprite's edge against transparent black: not the same pixels, only the same
            // amount of work. Printed, not bounded.
            std::printf("note  %-13s not like for like in its pixels (sampling grid and edge rule differ): largest "
                        "difference %d step(s), %.1f%% of pixels differ\n",
                        c.name, d.steps, d.share * 100.0);
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Platform::SetDebugOutputEnabled(false); // the display's start-up lines would drown the table
    // Only the 32-bit pairs do the same work with the same result (within a step); the others are printed with
    // the reason they are not compared.
    const std::string not565 = "5-6-5 is not the game's surface (it draws on 32 bits), pixman's OVER onto 5-6-5 "
                               "costs about five times its 32-bit one, and the blends differ by up to 4 steps";
    const std::string converting = "ours makes its display-format copy of the source again, a conversion pixman "
                                   "does not do";
    const std::string rotated = "the pictures differ (sampling grid and edge rule), up to 91 steps";
    std::vector<BenchRatio::Pair> pairs = {
        {"888 blended / pixman OVER", "BM_OursBlend/32", "BM_PixmanOver/32"},
        {"888 blended, SSE2 / pixman OVER", "BM_OursBlendSse2/32", "BM_PixmanOver/32"},
        {"888 additive / pixman ADD", "BM_OursAdditive/32", "BM_PixmanAdd/32"},
        {"888 additive, SSE2 / pixman ADD", "BM_OursAdditiveSse2/32", "BM_PixmanAdd/32"},
        {"888 blended (converting), pixman OVER", "BM_OursBlendConverting/32", "BM_PixmanOver/32", converting},
        {"888 additive (converting), pixman ADD", "BM_OursAdditiveConverting/32", "BM_PixmanAdd/32", converting},
        {"888 rotated, pixman bilinear", "BM_OursRotated/32", "BM_PixmanRotated/32", rotated},
        {"565 blended, pixman OVER", "BM_OursBlend/16", "BM_PixmanOver/16", not565},
        {"565 blended SSE2, pixman OVER", "BM_OursBlendSse2/16", "BM_PixmanOver/16", not565},
        {"565 additive, pixman ADD", "BM_OursAdditive/16", "BM_PixmanAdd/16",
         "5-6-5 is not the game's surface, and pixman has no fast path for ADD onto 5-6-5"},
        {"565 rotated, pixman bilinear", "BM_OursRotated/16", "BM_PixmanRotated/16", rotated},
    };
    std::printf("spans: %s\n",
                SpanIsaAvailable(SpanIsa::Avx2) ? "AVX2 (pixman has no AVX2 code: see the SSE2 pairs)" : "SSE2");
    return BenchRatio::Run(argc, argv, std::move(pairs), CheckPictures);
}
