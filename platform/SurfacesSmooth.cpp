// The smoothed picture of a frame that does not fill its window by a whole factor (full screen at a size that is not
// a multiple of the frame's): scaled here, part by part, into the window's own picture, so that a present sends only
// the parts a change reaches instead of a whole scaled picture each time.
#include <algorithm>

#include "platform/SurfacesInternal.h"

namespace Platform
{

namespace
{

// Where destination pixel d of `to` pixels samples a line of `from` pixels: the pixel centres of both lines lined
// up, in 16.16 fixed point, kept on the line at its ends.
int64_t SamplePosition(int d, int from, int to)
{
    const int64_t pos = (int64_t(2 * d + 1) * from * 65536) / (2 * int64_t(to)) - 32768;
    return std::clamp<int64_t>(pos, 0, int64_t(from - 1) * 65536);
}

struct Tap
{
    int first;      // the source pixel at or before the sample
    int second;     // the one after it (the same one at the line's end)
    uint32_t share; // the second one's share, 0 to 255 of 256
};

Tap TapAt(int d, int from, int to)
{
    const int64_t pos = SamplePosition(d, from, to);
    const int first = int(pos >> 16);
    return Tap{first, std::min(first + 1, from - 1), uint32_t(pos >> 8) & 0xFF};
}

// a and b (0x00RRGGBB) mixed, b's share f of 256.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t rb = (((a & 0xFF00FF) * (256 - f) + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0x00FF00) * (256 - f) + (b & 0x00FF00) * f) >> 8) & 0x00FF00;
    return rb | g;
}

// The first destination pixel whose sample reaches source pixel `source` or beyond.
int FirstReaching(int source, int from, int to)
{
    if (source <= 0) return 0;
    int d = std::clamp(int(int64_t(source) * to / from) - 2, 0, to);
    while (d > 0 && TapAt(d - 1, from, to).second >= source) --d;
    while (d < to && TapAt(d, from, to).second < source) ++d;
    return d;
}

// One past the last destination pixel whose sample starts at source pixel `source` or before.
int EndReaching(int source, int from, int to)
{
    if (source >= from - 1) return to;
    int d = std::clamp(int(int64_t(source + 1) * to / from) + 2, 0, to);
    while (d > 0 && TapAt(d - 1, from, to).first > source) --d;
    while (d < to && TapAt(d, from, to).first <= source) ++d;
    return d;
}

} // namespace

RECT SmoothedReach(const RECT& changed, int frameWidth, int frameHeight, int width, int height)
{
    const int left = std::clamp(int(changed.left), 0, frameWidth),
              right = std::clamp(int(changed.right), 0, frameWidth);
    const int top = std::clamp(int(changed.top), 0, frameHeight),
              bottom = std::clamp(int(changed.bottom), 0, frameHeight);
    if (left >= right || top >= bottom) return RECT{0, 0, 0, 0};
    return RECT{FirstReaching(left, frameWidth, width), FirstReaching(top, frameHeight, height),
                EndReaching(right - 1, frameWidth, width), EndReaching(bottom - 1, frameHeight, height)};
}

void SmoothFrameArea(const PresentedFrame& frame, int width, int height, const RECT& area, uint32_t* picture,
                     size_t pitch)
{
    const int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    const int right = std::min(width, int(area.right)), bottom = std::min(height, int(area.bottom));
    if (left >= right || top >= bottom || frame.width <= 0 || frame.height <= 0) return;
    // The columns' taps once for the area, and the source pixels they read, as 0x00RRGGBB, one row at a time.
    static thread_local std::vector<Tap> columns;
    static thread_local std::vector<uint32_t> rowA, rowB;
    columns.resize(size_t(right - left));
    for (int x = left; x < right; ++x) columns[size_t(x - left)] = TapAt(x, frame.width, width);
    const int firstColumn = columns.front().first, lastColumn = columns.back().second;
    const size_t span = size_t(lastColumn - firstColumn + 1);
    rowA.resize(span);
    rowB.resize(span);
    const bool rgb32 = frame.bitsPerPixel == 32 && frame.redMask == 0xFF0000 && frame.greenMask == 0x00FF00 &&
                       frame.blueMask == 0x0000FF;
    auto readRow = [&](int y, std::vector<uint32_t>& row)
    {
        if (rgb32)
        {
            const uint32_t* from = reinterpret_cast<const uint32_t*>(frame.pixels.data()) +
                                   size_t(y) * size_t(frame.width) + size_t(firstColumn);
            for (size_t i = 0; i < span; ++i) row[i] = from[i] & 0xFFFFFF;
        }
        else
            for (size_t i = 0; i < span; ++i) row[i] = frame.ArgbAt(firstColumn + int(i), y) & 0xFFFFFF;
    };
    int readA = -1, readB = -1;
    for (int y = top; y < bottom; ++y)
    {
        const Tap t = TapAt(y, frame.height, height);
        if (readA != t.first && readB == t.first)
        {
            std::swap(rowA, rowB);
            std::swap(readA, readB);
        }
        if (readA != t.first)
        {
            readRow(t.first, rowA);
            readA = t.first;
        }
        if (readB != t.second)
        {
            readRow(t.second, rowB);
            readB = t.second;
        }
        uint32_t* out = picture + size_t(y) * pitch;
        for (int x = left; x < right; ++x)
        {
            const Tap& c = columns[size_t(x - left)];
            const size_t i = size_t(c.first - firstColumn), j = size_t(c.second - firstColumn);
            out[x] = Mix(Mix(rowA[i], rowA[j], c.share), Mix(rowB[i], rowB[j], c.share), t.share);
        }
    }
}

} // namespace Platform
