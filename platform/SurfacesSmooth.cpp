// The smoothed picture of a frame that does not fill its window by a whole factor (full screen at a size that is not
// a multiple of the frame's): scaled here, part by part, into the window's own picture, so that a present sends only
// the parts a change reaches instead of a whole scaled picture each time.
#include <algorithm>

#include "platform/SurfacesInternal.h"

namespace Platform
{

namespace
{

// The picture is the one the renderer's linear stretch makes of the same frame, to the last bit: the sample
// positions step by the same 16.16 fixed-point step from the same start (destination and source pixel centres
// lined up, the half step rounded), each pixel's four neighbours are weighed in 128ths, and the sum is cut once
// at the end. (Mixing the rows and then the columns, each cut on its own, makes some pixels a level darker.)
int64_t SamplePosition(int d, int from, int to)
{
    const int64_t step = (int64_t(from) << 16) / to;
    return (step + 1) / 2 - 32768 + int64_t(d) * step;
}

struct Tap
{
    int first;      // the source pixel at or before the sample
    int second;     // the one after it (the same one at the line's end)
    uint32_t share; // the second one's share, 0 to 127 of 128
};

constexpr uint32_t kWhole = 128;

Tap TapAt(int d, int from, int to)
{
    const int64_t pos = SamplePosition(d, from, to);
    // Before the first pixel's centre and after the last one's, the line's end pixel alone.
    if (pos < 0) return Tap{0, std::min(1, from - 1), 0};
    const int first = int(pos >> 16);
    if (first > from - 2) return Tap{from - 1, from - 1, 0};
    return Tap{first, first + 1, uint32_t(pos >> 9) & (kWhole - 1)};
}

// A pixel's channels spread for weighing: red and blue 32 bits apart, green on its own, each with room for the
// sum of four neighbours weighed in 128ths of 128ths.
struct Spread
{
    uint64_t rb;
    uint32_t g;
};

Spread SpreadOf(uint32_t rgb)
{
    return Spread{(uint64_t(rgb & 0xFF0000) << 16) | (rgb & 0xFF), (rgb >> 8) & 0xFF};
}

// Two neighbours on a line, the second with share f of 128; nothing is cut.
Spread Weigh(const Spread& a, const Spread& b, uint32_t f)
{
    return Spread{a.rb * (kWhole - f) + b.rb * f, a.g * (kWhole - f) + b.g * f};
}

uint32_t Packed(const Spread& s)
{
    return uint32_t((s.rb >> 14) & 0xFF) | uint32_t((s.rb >> (32 + 14 - 16)) & 0xFF0000) | ((s.g >> (14 - 8)) & 0xFF00);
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
    // The columns' taps once for the area; of the two source rows a destination row lies between, each row's
    // columns weighed along the row, kept while the next destination rows lie between the same two.
    static thread_local std::vector<Tap> columns;
    static thread_local std::vector<uint32_t> source;
    static thread_local std::vector<Spread> rowA, rowB;
    const size_t count = size_t(right - left);
    columns.resize(count);
    for (int x = left; x < right; ++x) columns[size_t(x - left)] = TapAt(x, frame.width, width);
    const int firstColumn = columns.front().first, lastColumn = columns.back().second;
    const size_t span = size_t(lastColumn - firstColumn + 1);
    source.resize(span);
    rowA.resize(count);
    rowB.resize(count);
    const bool rgb32 = frame.bitsPerPixel == 32 && frame.redMask == 0xFF0000 && frame.greenMask == 0x00FF00 &&
                       frame.blueMask == 0x0000FF;
    auto readRow = [&](int y, std::vector<Spread>& row)
    {
        const uint32_t* from;
        if (rgb32)
            from = reinterpret_cast<const uint32_t*>(frame.pixels.data()) + size_t(y) * size_t(frame.width) +
                   size_t(firstColumn);
        else
        {
            for (size_t i = 0; i < span; ++i) source[i] = frame.ArgbAt(firstColumn + int(i), y);
            from = source.data();
        }
        for (size_t x = 0; x < count; ++x)
        {
            const Tap& c = columns[x];
            row[x] = Weigh(SpreadOf(from[c.first - firstColumn] & 0xFFFFFF),
                           SpreadOf(from[c.second - firstColumn] & 0xFFFFFF), c.share);
        }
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
        uint32_t* out = picture + size_t(y) * pitch + left;
        for (size_t x = 0; x < count; ++x) out[x] = Packed(Weigh(rowA[x], rowB[x], t.share));
    }
}

} // namespace Platform
