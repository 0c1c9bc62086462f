// Tests of Zest::DrawRecord: which parts of a frame two lists of drawing calls may draw differently.
#include <gtest/gtest.h>

#include <functional>

#include "DrawRecorder.h"
#include "graphics/DrawRecord.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"

namespace Zest
{
namespace
{

std::unique_ptr<MemoryImage> Picture(int w, int h, uint32_t argb)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(w, h);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i) bits[i] = argb;
    image->BitsChanged();
    return image;
}

bool Covers(const std::vector<Rect>& rects, int x, int y)
{
    for (const Rect& r : rects)
        if (r.Contains(x, y)) return true;
    return false;
}

using Scene = std::function<void(Graphics&)>;

// The notes a scene leaves in the record, which starts anew.
std::vector<DrawNote> NotesOf(DrawRecord& record, const Scene& scene)
{
    record.Clear();
    Graphics g(&record);
    scene(g);
    return record.TakeNotes();
}

TEST(DrawRecordTest, ChangesCoverWhatMovedSwappedOrChangedAndNothingElse)
{
    auto backdrop = Picture(200, 100, 0xFF102030);
    auto a = Picture(10, 10, 0x80FF0000);
    auto b = Picture(10, 10, 0x8000FF00);
    const Scene still = [&](Graphics& g)
    {
        g.DrawImage(backdrop.get(), 0, 0);
        g.DrawImage(a.get(), 20, 20);
        g.DrawImage(b.get(), 25, 25);
        g.DrawImage(a.get(), 150, 60);
    };
    struct Case
    {
        const char* name;
        Scene next;
        std::vector<std::pair<int, int>> changed; // points that must be covered
        std::vector<std::pair<int, int>> kept;    // points that must not
    };
    const Case cases[] = {
        {"the same frame", still, {}, {{22, 22}, {152, 62}, {100, 5}}},
        {"one picture moved",
         [&](Graphics& g)
         {
             g.DrawImage(backdrop.get(), 0, 0);
             g.DrawImage(a.get(), 20, 20);
             g.DrawImage(b.get(), 25, 25);
             g.DrawImage(a.get(), 160, 60);
         },
         {{151, 61}, {168, 68}},
         {{22, 22}, {100, 5}}},
        {"two overlapping pictures swap their order",
         [&](Graphics& g)
         {
             g.DrawImage(backdrop.get(), 0, 0);
             g.DrawImage(b.get(), 25, 25);
             g.DrawImage(a.get(), 20, 20);
             g.DrawImage(a.get(), 150, 60);
         },
         {{27, 27}},
         {{152, 62}, {100, 5}}},
        {"a picture gone",
         [&](Graphics& g)
         {
             g.DrawImage(backdrop.get(), 0, 0);
             g.DrawImage(a.get(), 20, 20);
             g.DrawImage(b.get(), 25, 25);
         },
         {{152, 62}},
         {{22, 22}, {100, 5}}},
    };
    DrawRecord record(200, 100);
    auto notesOf = [&](const Scene& scene) { return NotesOf(record, scene); };
    const std::vector<DrawNote> before = notesOf(still);
    for (const Case& c : cases)
    {
        const std::vector<Rect> rects = DrawRecord::Changes(before, notesOf(c.next), 4);
        for (const auto& [x, y] : c.changed) EXPECT_TRUE(Covers(rects, x, y)) << c.name << " " << x << "," << y;
        for (const auto& [x, y] : c.kept) EXPECT_FALSE(Covers(rects, x, y)) << c.name << " " << x << "," << y;
        EXPECT_LE(rects.size(), 4u) << c.name;
    }

    // New pixels in a picture drawn at the same place change its part.
    uint32_t* bits = a->GetBits();
    bits[0] = 0xFFFFFFFF;
    a->BitsChanged();
    const std::vector<Rect> rects = DrawRecord::Changes(before, notesOf(still), 4);
    EXPECT_TRUE(Covers(rects, 152, 62));
    EXPECT_FALSE(Covers(rects, 100, 5));
}

// The tables that match identities are kept from call to call: each call must start from nothing, however large
// the call before it was.
TEST(DrawRecordTest, RepeatedIdentitiesAreMatchedOneForOneCallAfterCall)
{
    auto note = [](int x, int y, uint64_t id)
    {
        DrawNote n;
        n.bounds = Rect(x, y, 10, 10);
        n.id = id;
        return n;
    };
    std::vector<DrawNote> many, manyButOne;
    for (int i = 0; i < 300; ++i)
    {
        many.push_back(note(i % 20 * 10, i / 20 * 6, 1000 + uint64_t(i)));
        if (i != 123) manyButOne.push_back(many.back());
    }
    const DrawNote a = note(0, 0, 7), b = note(100, 50, 7), c = note(50, 50, 7), d = note(150, 0, 8);
    struct Case
    {
        const char* name;
        std::vector<DrawNote> before, after;
        std::vector<std::pair<int, int>> changed, kept;
    };
    const Case cases[] = {
        {"one of two alike gone", {a, b}, {a}, {{105, 55}}, {{5, 5}}},
        {"one alike more", {a}, {a, c}, {{55, 55}}, {{5, 5}}},
        {"the same two alike", {a, b}, {a, b}, {}, {{5, 5}, {105, 55}}},
        {"after a larger pair of lists, one of them gone", many, manyButOne, {{35, 36}}, {{5, 5}, {195, 84}}},
        {"then the same small lists", {a, d}, {a, d}, {}, {{5, 5}, {155, 5}}},
        {"nothing before", {}, {d}, {{155, 5}}, {}},
        {"nothing after", {a, b}, {}, {{5, 5}, {105, 55}}, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Rect> rects = DrawRecord::Changes(c.before, c.after, 4);
        for (const auto& [x, y] : c.changed) EXPECT_TRUE(Covers(rects, x, y)) << c.name << " " << x << "," << y;
        for (const auto& [x, y] : c.kept) EXPECT_FALSE(Covers(rects, x, y)) << c.name << " " << x << "," << y;
        if (c.changed.empty())
        {
            EXPECT_TRUE(rects.empty()) << c.name;
        }
    }

    // Two backdrops in a row lie over no noted call: the same place and calls beneath, told apart by their order
    // alone. Noted again, they take the same identities as before, not ones counted on from the last notes.
    auto backdrop = Picture(200, 100, 0xFF102030);
    DrawRecord record(200, 100);
    const Scene twice = [&](Graphics& g)
    {
        g.DrawImage(backdrop.get(), 0, 0);
        g.DrawImage(backdrop.get(), 0, 0);
    };
    const std::vector<DrawNote> first = NotesOf(record, twice);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].id, first[1].id);
    const std::vector<DrawNote> second = NotesOf(record, twice);
    EXPECT_TRUE(DrawRecord::Changes(first, second, 4).empty());
}

TEST(DrawRecordTest, ARedrawnPartTakesBlendedCallsItTouchesWhole)
{
    auto backdrop = Picture(200, 100, 0xFF102030);
    auto sprite = Picture(30, 30, 0x80FF0000);
    DrawRecord record(200, 100);
    Graphics g(&record);
    g.DrawImage(backdrop.get(), 0, 0);
    g.DrawImage(sprite.get(), 40, 40);
    g.DrawImageSubpixel(sprite.get(), 100.5f, 40.0f); // filtered: a pixel more on every side
    const std::vector<DrawNote> notes = record.TakeNotes();
    // A part cutting through the blended sprite grows across to hold the sprite's rows it reaches whole (each row
    // is blended on its own); the filtered one is taken whole; the opaque backdrop does not pull a part wider.
    std::vector<Rect> rects{Rect(50, 50, 5, 5), Rect(110, 50, 5, 5), Rect(150, 10, 10, 10)};
    DrawRecord::TakeWhole(rects, notes);
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(40, 50, 30, 5), Rect(99, 39, 34, 33), Rect(150, 10, 10, 10)}));

    // Parts that end up overlapping are drawn once: two cutting the filtered sprite, and the same part given twice.
    std::vector<Rect> overlapping{Rect(95, 35, 10, 10), Rect(125, 65, 10, 10), Rect(150, 80, 10, 10),
                                  Rect(150, 80, 10, 10)};
    DrawRecord::TakeWhole(overlapping, notes);
    EXPECT_EQ(overlapping, (std::vector<Rect>{Rect(95, 35, 40, 40), Rect(150, 80, 10, 10)}));
    // Overlapping at a corner only, their joint box would draw more than the two: they stay apart.
    std::vector<Rect> corner{Rect(100, 0, 40, 5), Rect(135, 0, 5, 30)};
    DrawRecord::TakeWhole(corner, notes);
    EXPECT_EQ(corner.size(), 2u);
}

// A fixed font with a second layer drawn down and to the right of the first, and a kerned pair ("ab" closer).
FontData* ShadowedFontData()
{
    FontData* data = DrawTest::MakeFixedFontData(4);
    FontLayer& shadow = data->mFontLayerList.emplace_back(data->mFontLayerList.front());
    shadow.mOffsetX = 3;
    shadow.mOffsetY = 2;
    data->mFontLayerList.front().mCharData['a'].mKerningOffsets.Set('b', -2);
    return data;
}

// The box that all the image's drawing calls together drew into.
Rect DrawnBox(const DrawTest::RecordingImage& drawn)
{
    Rect box = drawn.calls.front().dest;
    for (const auto& call : drawn.calls)
    {
        const int left = std::min(box.mX, call.dest.mX), top = std::min(box.mY, call.dest.mY);
        const int right = std::max(box.mX + box.mWidth, call.dest.mX + call.dest.mWidth);
        const int bottom = std::max(box.mY + box.mHeight, call.dest.mY + call.dest.mHeight);
        box = Rect(left, top, right - left, bottom - top);
    }
    return box;
}

TEST(DrawRecordTest, AStringIsOneNoteOverTheBoxItsGlyphsCoverAndIsNotDrawn)
{
    DrawTest::RecordingFont font(ShadowedFontData());
    // The glyphs as the font draws them, each call's place.
    DrawTest::RecordingImage drawn(200, 100);
    Graphics onImage(&drawn);
    onImage.Translate(10, 5);
    onImage.SetFont(&font);
    onImage.DrawString("abc", 3, 20);
    ASSERT_EQ(drawn.calls.size(), 6u);
    const Rect glyphs = DrawnBox(drawn);
    font.draws.clear();

    DrawRecord record(200, 100);
    Graphics g(&record);
    g.Translate(10, 5);
    g.SetFont(&font);
    g.DrawString("abc", 3, 20);
    EXPECT_TRUE(font.draws.empty()); // noted, not laid out glyph by glyph
    const std::vector<DrawNote> notes = record.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].bounds, glyphs);
    EXPECT_TRUE(notes[0].drawnWhole);

    // Cut by the clip as the glyphs are.
    g.SetClipRect(0, 0, 15, 100);
    g.DrawString("abc", 3, 20);
    ASSERT_EQ(record.Notes().size(), 1u);
    EXPECT_EQ(record.Notes()[0].bounds, glyphs.Intersection(Rect(10, 5, 15, 100)));
}

TEST(DrawRecordTest, AStringChangedInItsBoxIsFound)
{
    DrawTest::RecordingFont font(ShadowedFontData());
    DrawTest::RecordingFont twin(ShadowedFontData());
    auto text = [](Font* f, const char* s, Color color)
    {
        return [=](Graphics& g)
        {
            g.SetFont(f);
            g.SetColor(color);
            g.DrawString(s, 20, 30);
        };
    };
    const Scene still = text(&font, "xyz", Color::White);
    struct Case
    {
        const char* name;
        Scene next;
        bool changed;
    };
    const Case cases[] = {
        {"the same string", still, false},
        {"other letters of the same widths", text(&font, "xzy", Color::White), true},
        {"another colour", text(&font, "xyz", Color(255, 0, 0)), true},
        {"another font drawing the same", text(&twin, "xyz", Color::White), true},
    };
    DrawRecord record(200, 100);
    auto notesOf = [&](const Scene& scene) { return NotesOf(record, scene); };
    const std::vector<DrawNote> before = notesOf(still);
    for (const Case& c : cases)
    {
        const std::vector<Rect> rects = DrawRecord::Changes(before, notesOf(c.next), 4);
        EXPECT_EQ(Covers(rects, 22, 25), c.changed) << c.name;
    }
    // The font drawn at another size: the same string draws other pixels.
    font.SetPointSize(20);
    EXPECT_TRUE(Covers(DrawRecord::Changes(before, notesOf(still), 4), 22, 25));
}

TEST(DrawRecordTest, AStringNotedAgainAndAgainKeepsTheBoxOfItsGlyphs)
{
    // The font remembers the boxes of the strings it noted last; more strings and places than it keeps, each noted
    // several times in turn, must each give the box a font that never saw them gives.
    DrawTest::RecordingFont font(ShadowedFontData());
    const char* const strings[] = {"abc", "ab", "b", "cab", "", "abcabc", "ba", "c", "aab", "bb", "ca", "cc"};
    DrawRecord record(400, 300);
    // A string is remembered as from its pen: the same string elsewhere (a label floating up) takes the box moved
    // with it, and one far out, where the int range's end is near, is laid out anew.
    const int far = (1 << 22) + 100;
    for (int turn = 0; turn < 5; ++turn)
        for (int i = 0; i < 12; ++i)
        {
            const int x = 7 * i + (turn == 2 ? 1 : 0) - (turn == 3 ? far : 0);
            const int y = 20 + 9 * i + (turn == 4 ? far : 0) + (turn == 2 ? 3 * i : 0);
            DrawTest::RecordingFont fresh(ShadowedFontData());
            auto noteOf = [&](Font* f)
            {
                return NotesOf(record,
                               [&](Graphics& g)
                               {
                                   g.Translate(3, 4);
                                   g.SetFont(f);
                                   g.DrawString(strings[i], x, y);
                               });
            };
            // The box the font tells, and the note it makes of it.
            Rect gotBox, wantBox;
            uint64_t gotStamp = 0, wantStamp = 0;
            const bool gotKnown = font.TextInk(x, y, strings[i], gotBox, gotStamp);
            ASSERT_EQ(gotKnown, fresh.TextInk(x, y, strings[i], wantBox, wantStamp)) << strings[i] << " turn " << turn;
            EXPECT_EQ(gotBox, wantBox) << strings[i] << " turn " << turn;
            const std::vector<DrawNote> got = noteOf(&font), want = noteOf(&fresh);
            ASSERT_EQ(got.size(), want.size()) << strings[i] << " turn " << turn;
            if (!got.empty())
            {
                EXPECT_EQ(got[0].bounds, want[0].bounds) << strings[i] << " turn " << turn;
            }
        }
    // At another scale the remembered box is not used: the glyphs cover another box.
    const auto boxOf = [&]()
    {
        return NotesOf(record,
                       [&](Graphics& g)
                       {
                           g.SetFont(&font);
                           g.DrawString("abc", 20, 30);
                       })
            .at(0)
            .bounds;
    };
    const Rect before = boxOf();
    font.SetScale(2.0);
    EXPECT_NE(boxOf(), before);
}

TEST(DrawRecordTest, AStringWhollyOutsideTheClipIsNotLaidOut)
{
    DrawTest::RecordingFont font(ShadowedFontData());
    DrawTest::RecordingImage drawn(200, 100);
    Graphics g(&drawn);
    g.Translate(10, 5);
    g.SetFont(&font);
    g.DrawString("abc", 3, 20);
    ASSERT_EQ(drawn.calls.size(), 6u);
    const Rect glyphs = DrawnBox(drawn);
    // Clips beside the glyphs' box on each side draw nothing; one that takes a single pixel of it draws the
    // glyphs there, as without the box.
    const Rect beside[] = {Rect(0, 0, glyphs.mX, 100), Rect(glyphs.mX + glyphs.mWidth, 0, 50, 100),
                           Rect(0, 0, 200, glyphs.mY), Rect(0, glyphs.mY + glyphs.mHeight, 200, 20)};
    for (const Rect& clip : beside)
    {
        drawn.calls.clear();
        g.SetClipRect(clip.mX - 10, clip.mY - 5, clip.mWidth, clip.mHeight);
        g.DrawString("abc", 3, 20);
        EXPECT_TRUE(drawn.calls.empty()) << clip.mX << "," << clip.mY;
    }
    const Rect corners[] = {Rect(glyphs.mX, glyphs.mY, 1, 1),
                            Rect(glyphs.mX + glyphs.mWidth - 1, glyphs.mY + glyphs.mHeight - 1, 1, 1)};
    for (const Rect& clip : corners)
    {
        drawn.calls.clear();
        g.SetClipRect(clip.mX - 10, clip.mY - 5, 1, 1);
        g.DrawString("abc", 3, 20);
        EXPECT_FALSE(drawn.calls.empty()) << clip.mX << "," << clip.mY;
        for (const auto& call : drawn.calls) EXPECT_TRUE(call.dest.Intersects(clip));
    }
}

} // namespace
} // namespace Zest
