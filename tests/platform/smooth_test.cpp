// The smoothed full-screen picture built part by part: a run of frames that each change a little, smoothed only
// where each change reaches, ends as the last frame smoothed whole, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/SurfacesInternal.h"
#include "platform/programs/SoftwareStretch.h"

using namespace Platform;

namespace
{

// A frame of pure bars, 32-bit 0xRRGGBB or 16-bit 565.
PresentedFrame Bars(int width, int height, int bits)
{
    PresentedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = bits;
    frame.redMask = bits == 16 ? 0xF800 : 0xFF0000;
    frame.greenMask = bits == 16 ? 0x07E0 : 0x00FF00;
    frame.blueMask = bits == 16 ? 0x001F : 0x0000FF;
    frame.pixels.resize(size_t(width) * size_t(height) * size_t(bits / 8));
    return frame;
}

void Fill(PresentedFrame& frame, const RECT& r, uint32_t rgb)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
        {
            uint8_t* at =
                frame.pixels.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * (frame.bitsPerPixel / 8);
            if (frame.bitsPerPixel == 16)
            {
                const uint16_t v = uint16_t((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x001F));
                std::memcpy(at, &v, 2);
            }
            else
                std::memcpy(at, &rgb, 4);
        }
}

std::vector<uint32_t> Whole(const PresentedFrame& frame, int width, int height)
{
    std::vector<uint32_t> picture(size_t(width) * size_t(height), 0xDEAD00);
    SmoothFrameArea(frame, width, height, RECT{0, 0, width, height}, picture.data(), size_t(width));
    return picture;
}

} // namespace

TEST(SmoothTest, PartsSmoothedWhereChangesReachEqualTheWholePicture)
{
    struct Case
    {
        const char* name;
        int frameWidth, frameHeight, bits, width, height;
    };
    // Full screen on a 1024x768 desktop (the game's picture and a small one), other screens, a stretch.
    const Case cases[] = {{"800x600 on 1024x768", 800, 600, 32, 1024, 768},
                          {"320x240 on 1024x768", 320, 240, 32, 1024, 768},
                          {"320x240x16 on 1000x750", 320, 240, 16, 1000, 750},
                          {"800x600 on 640x480", 800, 600, 32, 640, 480},
                          {"640x480 stretched to 1366x768", 640, 480, 32, 1366, 768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresentedFrame frame = Bars(c.frameWidth, c.frameHeight, c.bits);
        const int bar = c.frameWidth / 8;
        for (int i = 0; i < 8; ++i)
            Fill(frame, RECT{i * bar, 0, (i + 1) * bar, c.frameHeight},
                 uint32_t(i * 36) << 16 | uint32_t(255 - i * 30) << 8 | uint32_t((i * 90) & 255));
        std::vector<uint32_t> shown = Whole(frame, c.width, c.height);
        // The squares of the region-drawing check, then changes at the picture's edges and corners, one pixel wide.
        std::vector<RECT> changes;
        for (int f = 0; f < 6; ++f) changes.push_back(RECT{13 + 47 * f, 7 + 31 * f, 22 + 47 * f, 12 + 31 * f});
        const int w = c.frameWidth, h = c.frameHeight;
        changes.insert(changes.end(), {RECT{0, 0, 1, 1}, RECT{w - 1, h - 1, w, h}, RECT{0, h / 2, 1, h / 2 + 9},
                                       RECT{w / 2, 0, w / 2 + 1, h}, RECT{w - 3, 5, w, 6}, RECT{5, h - 1, 90, h}});
        uint32_t colour = 0xFF2000;
        for (const RECT& r : changes)
        {
            colour = (colour * 2654435761u + 0x9E3779u) & 0xFFFFFF;
            Fill(frame, r, colour);
            const RECT reach = SmoothedReach(r, c.frameWidth, c.frameHeight, c.width, c.height);
            SmoothFrameArea(frame, c.width, c.height, reach, shown.data(), size_t(c.width));
            // The reach is the change grown by the filter's one pixel each way, scaled: never much more.
            const double sx = double(c.width) / c.frameWidth, sy = double(c.height) / c.frameHeight;
            EXPECT_LE(reach.right - reach.left, int((r.right - r.left + 2) * sx) + 2);
            EXPECT_LE(reach.bottom - reach.top, int((r.bottom - r.top + 2) * sy) + 2);
            const std::vector<uint32_t> whole = Whole(frame, c.width, c.height);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < whole.size(); ++i)
                if (whole[i] != shown[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "after the change at " << r.left << "," << r.top
                                  << " the first differing pixel is " << first % size_t(c.width) << ","
                                  << first / size_t(c.width);
        }
    }
}

// Full screen shows what the renderer's linear stretch of the same frame would show, pixel for pixel: a frame of
// noise (every share of every pair of neighbours), on the screen sizes a player has.
TEST(SmoothTest, TheWholePictureIsTheSoftwareRenderersLinearStretch)
{
    struct Case
    {
        int frameWidth, frameHeight, width, height;
    };
    const Case cases[] = {{1024, 768, 1280, 1024}, {1024, 768, 1366, 768}, {1024, 768, 1920, 1080},
                          {1024, 768, 1280, 800},  {800, 600, 1024, 768},  {1024, 768, 800, 600},
                          {320, 240, 1000, 750}};
    std::mt19937 random(1108);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " on " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        PresentedFrame frame = Bars(c.frameWidth, c.frameHeight, 32);
        std::vector<uint32_t> source(size_t(c.frameWidth) * size_t(c.frameHeight));
        for (uint32_t& p : source) p = random() & 0xFFFFFF;
        std::memcpy(frame.pixels.data(), source.data(), frame.pixels.size());
        const std::vector<uint32_t> renderer =
            Programs::SoftwareRendererStretch(source, c.frameWidth, c.frameHeight, c.width, c.height);
        ASSERT_EQ(renderer.size(), size_t(c.width) * size_t(c.height)) << SDL_GetError();
        const std::vector<uint32_t> ours = Whole(frame, c.width, c.height);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != renderer[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at " << first % size_t(c.width) << "," << first / size_t(c.width) << ": "
                              << std::hex << ours[first] << " against " << renderer[first];
    }
}
