// Zest::DrawRecord: notes of drawing calls, and the rectangles where two frames' notes differ.
#include "graphics/DrawRecord.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "graphics/BlendSpans.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/RotatedBlit.h"

namespace Zest
{

// Each value packed into 64-bit words, each word mixed in by a multiply and a shift, then a final mix: stable
// within a run, which is all the notes need.
class DrawRecord::Digest
{
public:
    template <typename T>
    Digest& Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t at = 0; at < sizeof(T); at += 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, std::min<size_t>(8, sizeof(T) - at));
            Mix(word);
        }
        return *this;
    }
    Digest& Add(const Rect& r) { return Pair(r.mX, r.mY).Pair(r.mWidth, r.mHeight); }
    Digest& Add(const Color& c) { return Pair(c.mRed, c.mGreen).Pair(c.mBlue, c.mAlpha); }
    Digest& AddText(const std::string& text)
    {
        Mix(text.size());
        for (size_t at = 0; at < text.size(); at += 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, text.data() + at, std::min<size_t>(8, text.size() - at));
            Mix(word);
        }
        return *this;
    }
    uint64_t Value() const
    {
        uint64_t h = mHash;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

private:
    void Mix(uint64_t word)
    {
        mHash = (mHash ^ word) * 0x9e3779b97f4a7c15ULL;
        mHash ^= mHash >> 29;
    }
    Digest& Pair(int a, int b) { return Add((uint64_t(uint32_t(a)) << 32) | uint32_t(b)); }

    uint64_t mHash = 1469598103934665603ULL;
};

namespace
{
Rect Inflated(const Rect& r, int by)
{
    return Rect(r.mX - by, r.mY - by, r.mWidth + 2 * by, r.mHeight + 2 * by);
}

Rect Bounding(double left, double top, double right, double bottom)
{
    constexpr double kLimit = 1 << 28;
    left = std::clamp(std::floor(left), -kLimit, kLimit);
    top = std::clamp(std::floor(top), -kLimit, kLimit);
    right = std::clamp(std::ceil(right), -kLimit, kLimit);
    bottom = std::clamp(std::ceil(bottom), -kLimit, kLimit);
    if (!(right > left) || !(bottom > top)) return Rect();
    return Rect(int(left), int(top), int(right - left), int(bottom - top));
}

// Adds every span to the digest; the box around them all.
Rect AddSpans(auto& digest, const Span* spans, int count)
{
    int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int i = 0; i < count; ++i)
    {
        const Span& s = spans[i];
        digest.Add(s.mX).Add(s.mY).Add(s.mWidth);
        left = std::min<int64_t>(left, s.mX);
        right = std::max<int64_t>(right, int64_t(s.mX) + s.mWidth);
        top = std::min<int64_t>(top, s.mY);
        bottom = std::max<int64_t>(bottom, int64_t(s.mY) + 1);
    }
    return Bounding(double(left), double(top), double(right), double(bottom));
}
} // namespace

DrawRecord::DrawRecord(int width, int height)
{
    mWidth = width;
    mHeight = height;
}

void DrawRecord::Note(const Rect& bounds, const Digest& digest, bool drawnWhole, bool wholeRows)
{
    const Rect cut = bounds.Intersection(Whole());
    if (cut.IsEmpty()) return;
    DrawNote note;
    note.bounds = cut;
    note.key = digest.Value();
    note.drawnWhole = drawnWhole;
    note.wholeRows = drawnWhole && wholeRows;
    mNotes.push_back(note);
}

namespace
{
// What makes a source picture draw as it does now: itself and its change count. A picture whose pixels change
// without counting (one living on a display surface) or of an unknown kind never compares equal. The picture as a
// memory image, or null.
MemoryImage* AddSource(auto& digest, Image* src, uint64_t& unique)
{
    digest.Add(reinterpret_cast<uintptr_t>(src));
    if (src == nullptr) return nullptr;
    src->mDrawn = true;
    digest.Add(src->mWidth).Add(src->mHeight).Add(src->mNumRows).Add(src->mNumCols);
    auto* memory = src->AsMemoryImage();
    if (memory == nullptr || memory->PixelsOnSurface())
        digest.Add(++unique);
    else
        digest.Add(memory->mChangeCount);
    return memory;
}
// An opaque picture drawn untinted is copied pixel for pixel, the same however it is cut; blended pictures are
// taken whole, as the blending kernels need not treat a cut row's last pixels as they treat them in a whole row.
bool PlainCopy(MemoryImage* memory, const Color& color, int drawMode, const Rect& bounds, const Rect& whole)
{
    if (memory == nullptr || drawMode != DRAWMODE_NORMAL || color != Color::White) return false;
    memory->UpdateAlphaFlags();
    if (memory->mHasAlpha || memory->mHasTransparency) return false;
    // Only a backdrop that fills the image is relied on: smaller pictures may be drawn by blending kernels whose
    // vector and scalar forms round a little differently, so a cut row need not match the whole one.
    return bounds.Intersection(whole) == whole;
}
} // namespace

bool DrawRecord::FillPoly(const Point* vertices, int numVertices, const Rect& clip, const Color& color, int drawMode,
                          int tx, int ty)
{
    Digest d;
    d.Add(1).Add(clip).Add(color).Add(drawMode).Add(tx).Add(ty).Add(numVertices);
    for (int i = 0; i < numVertices && vertices != nullptr; ++i) d.Add(vertices[i].mX).Add(vertices[i].mY);
    Note(clip, d, true);
    return true;
}

void DrawRecord::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    Note(rect, Digest().Add(2).Add(rect).Add(color).Add(drawMode), true);
}

void DrawRecord::DrawRect(const Rect& rect, const Color& color, int drawMode)
{
    Note(Rect(rect.mX, rect.mY, rect.mWidth + 1, rect.mHeight + 1), Digest().Add(3).Add(rect).Add(color).Add(drawMode),
         true);
}

void DrawRecord::ClearRect(const Rect& rect)
{
    Note(rect, Digest().Add(4).Add(rect));
}

void DrawRecord::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    Note(Bounding(std::min(x1, x2) - 2, std::min(y1, y2) - 2, std::max(x1, x2) + 3, std::max(y1, y2) + 3),
         Digest().Add(5).Add(x1).Add(y1).Add(x2).Add(y2).Add(color).Add(drawMode), true);
}

void DrawRecord::DrawLineAntiAliased(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    Note(Bounding(std::min(x1, x2) - 2, std::min(y1, y2) - 2, std::max(x1, x2) + 3, std::max(y1, y2) + 3),
         Digest().Add(6).Add(x1).Add(y1).Add(x2).Add(y2).Add(color).Add(drawMode), true);
}

void DrawRecord::FillSpans(const Span* spans, int count, const Color& color, int drawMode)
{
    if (spans == nullptr || count <= 0) return;
    Digest d;
    d.Add(7).Add(color).Add(drawMode).Add(count);
    const Rect bounds = AddSpans(d, spans, count);
    Note(bounds, d, true);
}

void DrawRecord::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                       const uint8_t* coverage, int coverX, int coverY, int coverWidth, int coverHeight)
{
    if (spans == nullptr || count <= 0) return;
    Digest d;
    d.Add(8).Add(color).Add(drawMode).Add(count).Add(coverX).Add(coverY).Add(coverWidth).Add(coverHeight);
    const Rect bounds = AddSpans(d, spans, count);
    if (coverage != nullptr && coverWidth > 0 && coverHeight > 0)
        for (int64_t i = 0, n = int64_t(coverWidth) * coverHeight; i < n; ++i) d.Add(coverage[i]);
    Note(bounds, d, true);
}

void DrawRecord::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    Digest d;
    d.Add(9).Add(x).Add(y).Add(srcRect).Add(color).Add(drawMode);
    MemoryImage* memory = AddSource(d, src, mUnique);
    const Rect bounds(x, y, srcRect.mWidth, srcRect.mHeight);
    // The surface blends a blit row by row, each row the same however many rows are drawn with it.
    Note(bounds, d, !PlainCopy(memory, color, drawMode, bounds, Whole()), true);
}

void DrawRecord::BltFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode)
{
    Digest d;
    d.Add(10).Add(x).Add(y).Add(srcRect).Add(clip).Add(color).Add(drawMode);
    AddSource(d, src, mUnique);
    // Filtered: a fraction of a pixel reaches into the next pixel on every side.
    Note(Bounding(double(x) - 1, double(y) - 1, double(x) + srcRect.mWidth + 2, double(y) + srcRect.mHeight + 2)
             .Intersection(clip),
         d, true);
}

void DrawRecord::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                            int drawMode, double angle, float centreX, float centreY)
{
    Digest d;
    d.Add(11).Add(x).Add(y).Add(srcRect).Add(clip).Add(color).Add(drawMode).Add(angle).Add(centreX).Add(centreY);
    AddSource(d, src, mUnique);
    float bx = x, by = y;
    DRect bounds;
    if (!CalcRotatedBlit(bx, by, srcRect, clip, bounds, angle, centreX, centreY))
    {
        // Nothing is drawn; the note still keeps the call's place in the order.
        Note(Rect(), d);
        return;
    }
    Note(Inflated(Bounding(bounds.mX, bounds.mY, bounds.mX + bounds.mWidth, bounds.mY + bounds.mHeight), 2)
             .Intersection(clip),
         d, true);
}

void DrawRecord::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                            int drawMode, bool fastStretch)
{
    Digest d;
    d.Add(12).Add(destRect).Add(srcRect).Add(clip).Add(color).Add(drawMode).Add(fastStretch);
    AddSource(d, src, mUnique);
    Note(Inflated(destRect, 1).Intersection(clip), d, true);
}

void DrawRecord::BltMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                           int drawMode, const Rect& srcRect, bool linearBlend)
{
    Digest d;
    d.Add(13).Add(x).Add(y).Add(clip).Add(color).Add(drawMode).Add(srcRect).Add(linearBlend).Add(matrix);
    AddSource(d, src, mUnique);
    // Where a matrix puts the picture is not worked out here: the whole clip may change.
    Note(clip, d, true);
}

void DrawRecord::BltTriangles(Image* src, const TriVertex (*vertices)[3], int numTriangles, const Color& color,
                              int drawMode, float tx, float ty, bool linearBlend)
{
    Digest d;
    d.Add(14).Add(color).Add(drawMode).Add(tx).Add(ty).Add(linearBlend).Add(numTriangles);
    for (int i = 0; i < numTriangles && vertices != nullptr; ++i)
        for (const TriVertex& v : vertices[i]) d.Add(v.x).Add(v.y).Add(v.u).Add(v.v).Add(v.color);
    AddSource(d, src, mUnique);
    Note(Whole(), d, true);
}

void DrawRecord::BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    Digest d;
    d.Add(15).Add(x).Add(y).Add(srcRect).Add(color).Add(drawMode);
    AddSource(d, src, mUnique);
    Note(Rect(x, y, srcRect.mWidth, srcRect.mHeight), d, true);
}

void DrawRecord::StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode, bool fastStretch)
{
    Digest d;
    d.Add(16).Add(destRect).Add(srcRect).Add(clip).Add(color).Add(drawMode).Add(fastStretch);
    AddSource(d, src, mUnique);
    Note(Inflated(destRect, 1).Intersection(clip), d, true);
}

void DrawRecord::StretchBltSprites(Image* src, const SpriteDraw* sprites, int count, const Rect& srcRect,
                                   const Rect& clip, int drawMode, bool fastStretch)
{
    if (sprites == nullptr || count <= 0) return;
    // One call: the surface form samples the visible parts of the whole batch before it chooses how to draw them,
    // so the batch is drawn the same only when no part of it is cut.
    Digest d;
    d.Add(17).Add(srcRect).Add(clip).Add(drawMode).Add(fastStretch).Add(count);
    AddSource(d, src, mUnique);
    int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int i = 0; i < count; ++i)
    {
        const Rect r = Inflated(sprites[i].dest, 1).Intersection(clip);
        d.Add(sprites[i].dest).Add(sprites[i].color);
        if (r.IsEmpty()) continue;
        left = std::min<int64_t>(left, r.mX);
        top = std::min<int64_t>(top, r.mY);
        right = std::max<int64_t>(right, int64_t(r.mX) + r.mWidth);
        bottom = std::max<int64_t>(bottom, int64_t(r.mY) + r.mHeight);
    }
    if (left >= right) return;
    Note(Bounding(double(left), double(top), double(right), double(bottom)), d, true);
}

bool DrawRecord::NoteText(const Graphics& g, const std::string& text, int x, int y)
{
    // Each glyph is moved by the translation as DrawImage moves it; a whole-pixel translation moves the box the
    // same way, a fractional one need not.
    if (g.mFont == nullptr || g.mScaleX != 1.0f || g.mScaleY != 1.0f) return false;
    constexpr float kFar = 1 << 24;
    if (g.mTransX != std::trunc(g.mTransX) || g.mTransY != std::trunc(g.mTransY) || std::fabs(g.mTransX) > kFar ||
        std::fabs(g.mTransY) > kFar)
        return false;
    Rect box;
    uint64_t stamp = 0;
    if (!g.mFont->TextInk(x, y, text, box, stamp)) return false;
    const int dx = int(g.mTransX), dy = int(g.mTransY);
    Digest d;
    d.Add(18).Add(stamp).Add(x + dx).Add(y + dy).Add(g.mColor).Add(g.mDrawMode).AddText(text);
    if (box.IsEmpty()) return true;
    // Glyphs blended by unscaled blits: a part redrawn takes the text's rows whole.
    Note(Rect(box.mX + dx, box.mY + dy, box.mWidth, box.mHeight).Intersection(g.mClipRect), d, true, true);
    return true;
}

namespace
{
// How many times each 64-bit identity has been seen, found by open addressing. The identities are digests, so
// their low bits already spread them over the slots. Only as many slots as the notes need are used, cleared in one
// sweep (which also brings them into the cache ahead of the lookups); the memory is kept from frame to frame, as a
// fresh table each time costs the heap's page faults.
class IdentityCounts
{
public:
    struct Slot
    {
        uint64_t id;
        uint32_t count;   // 0: an empty slot
        uint32_t matched; // of those, how many another list matched
    };
    // Empty, with room for `count` identities.
    void Reset(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        if (mSlots.size() < size) mSlots.resize(size);
        std::memset(static_cast<void*>(mSlots.data()), 0, size * sizeof(Slot));
        mMask = size - 1;
    }
    // The slot of `id`, made (with a count of 0) when there is none.
    Slot& At(uint64_t id)
    {
        for (size_t at = size_t(id) & mMask;; at = (at + 1) & mMask)
        {
            Slot& slot = mSlots[at];
            if (slot.count == 0) slot.id = id;
            if (slot.id == id) return slot;
        }
    }
    // The slot of `id`, or null.
    Slot* Find(uint64_t id)
    {
        for (size_t at = size_t(id) & mMask;; at = (at + 1) & mMask)
        {
            Slot& slot = mSlots[at];
            if (slot.count == 0) return nullptr;
            if (slot.id == id) return &slot;
        }
    }

private:
    std::vector<Slot> mSlots;
    size_t mMask = 0;
};

// One table for each use on each thread: the notes are taken and compared on the thread that draws.
IdentityCounts& Counts(int use)
{
    thread_local IdentityCounts counts[2];
    return counts[use];
}
} // namespace

namespace
{
constexpr int kCellShift = 6, kCell = 1 << kCellShift;

// A note's edges and weight, as a cell's lanes hold them.
struct Placed
{
    int32_t left, top, right, bottom;
    uint64_t weight;
};

// The sum of the weights of the notes in `blocks` that overlap `p` with the overlap's corner at or right of and
// below (cellLeft, cellTop): a pair of notes is counted once, in the cell that holds its overlap's corner (both lie
// in this cell, so the corner lies no further right or down than the cell). Empty lanes hold an empty rectangle.
template <typename Block>
uint64_t WeightBeneath(const Block* blocks, size_t count, const Placed& p, int cellLeft, int cellTop)
{
    uint64_t sum = 0;
    for (size_t b = 0; b < count; ++b)
        for (int k = 0; k < 8; ++k)
        {
            const Block& block = blocks[b];
            const int32_t left = std::max(p.left, block.left[k]), top = std::max(p.top, block.top[k]);
            const int32_t right = std::min(p.right, block.right[k]), bottom = std::min(p.bottom, block.bottom[k]);
            const bool counted = (left < right) & (top < bottom) & (left >= cellLeft) & (top >= cellTop);
            sum += block.weight[k] & (uint64_t(0) - uint64_t(counted));
        }
    return sum;
}

#if defined(__x86_64__) || defined(__i386__)
// The same, eight lanes at a time; the weights add up in any order, modulo 2^64.
template <typename Block>
__attribute__((target("avx2"))) uint64_t WeightBeneathAvx2(const Block* blocks, size_t count, const Placed& p,
                                                           int cellLeft, int cellTop)
{
    const __m256i pl = _mm256_set1_epi32(p.left), pt = _mm256_set1_epi32(p.top);
    const __m256i pr = _mm256_set1_epi32(p.right), pb = _mm256_set1_epi32(p.bottom);
    const __m256i cl = _mm256_set1_epi32(cellLeft - 1), ct = _mm256_set1_epi32(cellTop - 1);
    __m256i sum = _mm256_setzero_si256();
    for (size_t b = 0; b < count; ++b)
    {
        // The block is four rows of eight edges, then the eight weights: one 32-byte lane set each.
        const auto* rows = reinterpret_cast<const __m256i*>(&blocks[b]);
        const __m256i left = _mm256_max_epi32(pl, _mm256_loadu_si256(rows)),
                      top = _mm256_max_epi32(pt, _mm256_loadu_si256(rows + 1));
        const __m256i right = _mm256_min_epi32(pr, _mm256_loadu_si256(rows + 2)),
                      bottom = _mm256_min_epi32(pb, _mm256_loadu_si256(rows + 3));
        const __m256i counted =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(right, left), _mm256_cmpgt_epi32(bottom, top)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(left, cl), _mm256_cmpgt_epi32(top, ct)));
        const __m256i low = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(counted));
        const __m256i high = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(counted, 1));
        sum = _mm256_add_epi64(sum, _mm256_and_si256(_mm256_loadu_si256(rows + 4), low));
        sum = _mm256_add_epi64(sum, _mm256_and_si256(_mm256_loadu_si256(rows + 5), high));
    }
    uint64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sum);
    _mm256_zeroupper();
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
#endif
} // namespace

std::vector<DrawNote> DrawRecord::TakeNotes()
{
    // Each note's identity takes in the notes drawn before it that overlap it, so two overlapping calls that
    // swap their order both count as changed. Overlaps are found through a coarse grid of cells.
    const int columns = std::max(1, (mWidth + kCell - 1) / kCell), rows = std::max(1, (mHeight + kCell - 1) / kCell);
    mCells.resize(size_t(columns) * size_t(rows));
    for (Cell& cell : mCells) cell.count = 0;
    static_assert(sizeof(CellBlock) == 6 * 32 && offsetof(CellBlock, weight) == 4 * 32, "rows of eight lanes");
    auto beneathIn = WeightBeneath<CellBlock>;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveSpanIsa() == SpanIsa::Avx2) beneathIn = WeightBeneathAvx2<CellBlock>;
#endif
    IdentityCounts& counts = Counts(0);
    counts.Reset(mNotes.size());
    for (size_t i = 0; i < mNotes.size(); ++i)
    {
        DrawNote& note = mNotes[i];
        const Rect& r = note.bounds;
        uint64_t beneath = 0;
        // A first call over the whole image (a backdrop) lies beneath every other call of both frames: when it
        // changes, its own note changes the whole image, so the others need not count it.
        if (i > 0 || r != Whole())
        {
            // Notes lie on the image: their bounds were cut to it, so every edge is at least 0.
            const Placed placed{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight,
                                note.key * 0x9e3779b97f4a7c15ULL + uint64_t(r.mX) * 31 + uint64_t(r.mY)};
            const int cx0 = placed.left >> kCellShift, cy0 = placed.top >> kCellShift;
            const int cx1 = (placed.right - 1) >> kCellShift, cy1 = (placed.bottom - 1) >> kCellShift;
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx)
                {
                    Cell& cell = mCells[size_t(cy) * size_t(columns) + size_t(cx)];
                    const size_t used = (cell.count + 7) / 8;
                    beneath += beneathIn(cell.blocks.data(), used, placed, cx * kCell, cy * kCell);
                    const size_t lane = cell.count % 8;
                    if (lane == 0)
                    {
                        if (cell.blocks.size() == used) cell.blocks.emplace_back();
                        // A fresh block's lanes are empty rectangles of no weight.
                        CellBlock& block = cell.blocks[used];
                        for (int k = 0; k < 8; ++k)
                        {
                            block.left[k] = block.top[k] = INT32_MAX;
                            block.right[k] = block.bottom[k] = INT32_MIN;
                            block.weight[k] = 0;
                        }
                    }
                    CellBlock& block = cell.blocks[cell.count / 8];
                    block.left[lane] = placed.left;
                    block.top[lane] = placed.top;
                    block.right[lane] = placed.right;
                    block.bottom[lane] = placed.bottom;
                    block.weight[lane] = placed.weight;
                    ++cell.count;
                }
        }
        // The same call twice at one place with the same calls beneath: the second is another identity, told apart
        // by how many came before it.
        const uint64_t base = Digest().Add(note.key).Add(r).Add(beneath).Value();
        const uint32_t seen = counts.At(base).count++;
        note.id = Digest().Add(base).Add(seen).Value();
    }
    // The list keeps its room for the next widget's or frame's notes, which then never grow it call by call (the
    // widgets of one pass differ in size, and a small one's list would leave too little room for the next large
    // one); the notes taken go in a list of their own size.
    std::vector<DrawNote> notes(mNotes.begin(), mNotes.end());
    mNotes.clear();
    return notes;
}

void DrawRecord::TakeWhole(std::vector<Rect>& rects, const std::vector<DrawNote>& notes)
{
    if (rects.empty()) return;
    std::vector<std::pair<Rect, bool>> whole;
    for (const DrawNote& note : notes)
        if (note.drawnWhole && !note.bounds.IsEmpty()) whole.emplace_back(note.bounds, note.wholeRows);
    auto joint = [](const Rect& p, const Rect& q)
    {
        const int left = std::min(p.mX, q.mX), top = std::min(p.mY, q.mY);
        const int right = std::max(p.mX + p.mWidth, q.mX + q.mWidth);
        const int bottom = std::max(p.mY + p.mHeight, q.mY + q.mHeight);
        return Rect(left, top, right - left, bottom - top);
    };
    auto area = [](const Rect& r) { return int64_t(r.mWidth) * r.mHeight; };
    for (bool joined = true; joined;)
    {
        for (bool grown = true; grown;)
        {
            grown = false;
            for (const auto& [b, rows] : whole)
                for (Rect& r : rects)
                {
                    const Rect overlap = r.Intersection(b);
                    if (overlap.IsEmpty() || overlap == b) continue;
                    if (!rows)
                        r = joint(r, b);
                    else if (overlap.mX != b.mX || overlap.mWidth != b.mWidth)
                    {
                        // Across only: the rows of the call that the part holds become whole.
                        const int left = std::min(r.mX, b.mX), right = std::max(r.mX + r.mWidth, b.mX + b.mWidth);
                        r = Rect(left, r.mY, right - left, r.mHeight);
                    }
                    else
                        continue;
                    grown = true;
                }
        }
        // Rectangles that overlap (a part drawn over by another widget is often one that changed, or the same
        // part twice) are drawn as one when their joint box holds no more pixels than the two: each is a whole
        // pass of the widget's drawing. The joint box may cut other calls, so the growing runs again.
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i)
            for (size_t j = i + 1; j < rects.size() && !joined; ++j)
            {
                if (!rects[i].Intersects(rects[j])) continue;
                const Rect both = joint(rects[i], rects[j]);
                if (area(both) > area(rects[i]) + area(rects[j])) continue;
                rects[i] = both;
                rects.erase(rects.begin() + std::ptrdiff_t(j));
                joined = true;
            }
    }
}

std::vector<Rect> DrawRecord::Changes(const std::vector<DrawNote>& before, const std::vector<DrawNote>& after,
                                      size_t maxRects)
{
    // Matched as two multisets of identities: an identity held k times by one list and m times by the other
    // changes the parts of the calls past the first m of the one (and past the first k of the other), in drawing
    // order.
    std::vector<Rect> changed;
    if (before.empty() || after.empty())
    {
        for (const DrawNote& note : before.empty() ? after : before) changed.push_back(note.bounds);
    }
    else
    {
        IdentityCounts& counts = Counts(1);
        counts.Reset(before.size());
        for (const DrawNote& note : before) ++counts.At(note.id).count;
        // The first calls of the later list that the earlier one holds are matched...
        for (const DrawNote& note : after)
        {
            IdentityCounts::Slot* slot = counts.Find(note.id);
            if (slot != nullptr && slot->matched < slot->count)
                ++slot->matched;
            else
                changed.push_back(note.bounds);
        }
        // ...and so are the first of the earlier list: its last ones, those left over, are changed (each counted
        // as matched once it is taken).
        for (auto note = before.rbegin(); note != before.rend(); ++note)
        {
            IdentityCounts::Slot& slot = *counts.Find(note->id);
            if (slot.matched < slot.count)
            {
                ++slot.matched;
                changed.push_back(note->bounds);
            }
        }
    }
    std::erase_if(changed, [](const Rect& r) { return r.IsEmpty(); });
    if (changed.empty()) return changed;

    // Onto a grid of small tiles, then rows of tiles into rectangles, rows of the same span joined.
    constexpr int kTile = 16;
    int right = 0, bottom = 0;
    for (const Rect& r : changed)
    {
        right = std::max(right, r.mX + r.mWidth);
        bottom = std::max(bottom, r.mY + r.mHeight);
    }
    const int columns = (right + kTile - 1) / kTile, rows = (bottom + kTile - 1) / kTile;
    std::vector<uint8_t> tiles(size_t(columns) * size_t(rows));
    for (const Rect& r : changed)
        for (int ty = r.mY / kTile; ty <= (r.mY + r.mHeight - 1) / kTile; ++ty)
            for (int tx = r.mX / kTile; tx <= (r.mX + r.mWidth - 1) / kTile; ++tx)
                tiles[size_t(ty) * size_t(columns) + size_t(tx)] = 1;
    std::vector<Rect> rects;
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns;)
        {
            if (!tiles[size_t(ty) * size_t(columns) + size_t(tx)])
            {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < columns && tiles[size_t(ty) * size_t(columns) + size_t(end)]) ++end;
            const Rect run(tx * kTile, ty * kTile, (end - tx) * kTile, kTile);
            auto above = std::find_if(rects.begin(), rects.end(),
                                      [&run](const Rect& r) {
                                          return r.mX == run.mX && r.mWidth == run.mWidth && r.mY + r.mHeight == run.mY;
                                      });
            if (above != rects.end())
                above->mHeight += kTile;
            else
                rects.push_back(run);
            tx = end;
        }
    // Few enough rectangles: the two whose joint box wastes least are joined, again and again.
    auto joint = [](const Rect& p, const Rect& q)
    {
        const int left = std::min(p.mX, q.mX), top = std::min(p.mY, q.mY);
        const int r = std::max(p.mX + p.mWidth, q.mX + q.mWidth), b = std::max(p.mY + p.mHeight, q.mY + q.mHeight);
        return Rect(left, top, r - left, b - top);
    };
    auto area = [](const Rect& r) { return int64_t(r.mWidth) * r.mHeight; };
    maxRects = std::max<size_t>(1, maxRects);
    while (rects.size() > maxRects)
    {
        size_t bestI = 0, bestJ = 1;
        int64_t bestWaste = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const int64_t waste = area(joint(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (waste < bestWaste)
                {
                    bestWaste = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        rects[bestI] = joint(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
    }
    // Joined boxes may now overlap: drawing a part twice would be harmless but wasted, so overlapping ones join.
    for (bool joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i)
            for (size_t j = i + 1; j < rects.size() && !joined; ++j)
                if (rects[i].Intersects(rects[j]))
                {
                    rects[i] = joint(rects[i], rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    joined = true;
                }
    }
    return rects;
}

} // namespace Zest
