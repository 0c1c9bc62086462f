// Tests of resource loading: a manifest and its files inside a pack built by the pack tool's folder walk, loaded
// group by group and one resource at a time, with the image merges, fonts, sounds, lookups, freeing and reloading.
#include "ResourceTestSupport.h"

#include <atomic>
#include <thread>

#include "data/PakWriter.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "pakbuild/FolderTree.h"
#include "platform/Files.h"

using namespace Zest;
using namespace ResourceTest;

namespace
{

// Each SetDefaults gives the records after it a path prefix and an id prefix; a record with no id,
// like map.png, is expected as IMAGE_map. Init has 13 records, but the tests count 12 of them
// because the "!program" image is never loaded. Game reuses the same files as variants with extra
// flags and copies a font from Init through "!ref:".
constexpr const char* kManifest = R"(<?xml version="1.0"?>
<ResourceManifest>
  <Resources id="Init">
    <SetDefaults path="images\" idprefix="IMAGE_" />
    <Image path="map.png" />
    <Image id="BTN" path="button" alphaimage="button_mask.png" nopal />
    <Image id="SPARK" path="spark.png" cols="2" alphagrid="spark_grid" nopal />
    <Image id="ANIM" path="anim" rows="2" cols="5" anim="pingpong" framedelay="4" />
    <Image id="GLOW" path="glow" alphacolor="FF0000" nopal />
    <Image id="CURSOR" path="!program" />
    <SetDefaults path="sounds/" idprefix="SOUND_" />
    <Sound id="CLICK" path="click.wav" volume="0.5" pan="-100" />
    <Sound id="DING" path="ding.ogg" />
    <Sound id="QUIET" path="ding.ogg" volume="0" />
    <SetDefaults path="fonts" idprefix="FONT_" />
    <Font id="TITLE" path="title.txt" tags="outline, glow" />
    <Font id="SYS" path="!sys:Arial" size="12" bold shadow tags="ignored" />
    <Font id="LEGACY" path="legacy.txt" image="fonts/legacy.png" />
    <Font id="TITLE2" path="!ref:FONT_TITLE" />
  </Resources>
  <Resources id="Game">
    <SetDefaults path="images" idprefix="IMAGE_" />
    <Image id="PLAIN" path="map" />
    <Image id="PLAIN_B" path="map" variant="B" />
    <Image id="PLAIN_B2" path="map" variant="b" a4r4g4b4 minsubdivide />
    <Image id="OPAQUE" path="spark" ddsurface nopal />
    <Image id="PURGED" path="anim" nobits nopal />
    <SetDefaults path="fonts" idprefix="FONT_" />
    <Font id="LEGACY_COPY" path="!ref:FONT_LEGACY" />
  </Resources>
</ResourceManifest>
)";

// The fixture's files, written below `root`.
void WriteContent(const std::string& root)
{
    // Writes a text file below root, making its folders first; binary mode keeps the text byte for
    // byte.
    auto put = [&](const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    };
    // Builds a w by h image from pixel(x, y) and writes it as a PNG. A failing ASSERT_TRUE here
    // returns only from this lambda, so WriteContent goes on writing the later files.
    auto image = [&](const std::string& name, int w, int h, auto pixel)
    {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        auto img = ImageLib::Image::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img->GetBits()[size_t(y) * w + x] = pixel(x, y);
        ASSERT_TRUE(ImageLib::WritePNGImage(root + "/" + name, *img));
    };
    // Stored under properties/, which LoadPackedFixture then asks for as
    // "properties\\resources.xml".
    put("properties/resources.xml", kManifest);
    image("images/map.png", 16, 8, [](int, int) { return 0xFF102030u; });
    image("images/button.png", 8, 4, [](int x, int) { return 0xFF000000u | uint32_t(x * 20) << 8; });
    // Blue byte x * 30 + y becomes the button's alpha; at (7, 3) that is 213.
    image("images/button_mask.png", 8, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x * 30 + y); });
    // 64 wide with cols="2", so each cell is 32 by 32, the size of spark_grid.png.
    image("images/spark.png", 64, 32, [](int, int) { return 0xFF00FF00u; });
    // One cell of alpha: blue is y * 8 + x / 8 with integer division, so (31, 31) gives 248 + 3 =
    // 251, which still fits in a byte.
    image("images/spark_grid.png", 32, 32, [](int x, int y) { return 0xFF000000u | uint32_t(y * 8 + x / 8); });
    image("images/anim.png", 40, 16, [](int x, int y) { return 0xFF000000u | uint32_t(x + y); });
    // Only "_glow.png" is written, so the GLOW record must load it as an alpha-only image; blue x
    // * 60 gives alpha 120 at x = 2.
    image("images/_glow.png", 4, 4, [](int x, int) { return 0xFF000000u | uint32_t(x * 60); });
    // Sound files are only short headers; the fake app records the load calls rather than decoding
    // them.
    put("sounds/click.wav", "RIFF");
    put("sounds/ding.ogg", "OggS");
    image("fonts/title.png", 8, 4, [](int, int) { return 0xFFFFFFFFu; });
    // Two layers, with the second requiring the glow tag; both advances are 5, so "ab" measures
    // 10.
    put("fonts/title.txt", "DefaultPointSize 9; Layer Main; Image 'title.png';\n"
                           "Glyphs 'ab' ((0 0 4 4) (4 0 4 4)); Advances 'ab' (5 5); Metrics 4 0 4 0;\n"
                           "Layer Shine; Require glow; Image 'title.png'; Glyphs 'a' ((0 0 4 4)); Advances 'a' (5);\n");
    image("fonts/legacy.png", 8, 4, [](int x, int) { return x < 3 ? 0xFFFF0000u : 0xFF0000FFu; });
    put("fonts/legacy.txt", "97\n3 5\n");
}

// The pack reader, counting the times it is told that what was read is in use no more.
struct CountingPak : PakInterface
{
    // Number of ReleasePages calls since this reader was made.
    int releases = 0;
    void ReleasePages() override
    {
        // Counted before forwarding, so the base still releases its pages as usual.
        ++releases;
        PakInterface::ReleasePages();
    }
};

// The manager is declared after app and is built with &app, so the declaration order of the
// members matters.
class LoadingTest : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // A new counting reader for each test; the release test checks whether it is really the
        // active one and skips otherwise.
        mPak = std::make_unique<CountingPak>();
    }
    void TearDown() override
    {
        // The manager goes first, while the reader and the fake app still exist, then the reader,
        // then the base teardown.
        manager.reset();
        mPak.reset();
        ScratchFolder::TearDown();
    }

    // The fixture packed by the pack tool's folder walk; the loose files are moved away so every read is the pack's.
    void LoadPackedFixture()
    {
        // Written under "content", which becomes the pack's root, so pack names start at
        // properties/, images/ and so on.
        WriteContent("content");
        PakWriter writer;
        std::string why;
        // On failure, `why` holds the reason and is printed with the assertion.
        ASSERT_TRUE(AddFolderTree(writer, "content", true, &why)) << why;
        ASSERT_TRUE(writer.WriteTo("main.pak"));
        // With the folder renamed, a lookup that missed the pack would find no loose file and
        // fail.
        std::filesystem::rename("content", "elsewhere");
        // The reader every file goes through: ours, unless an application in this process made its own first.
        auto* reader = dynamic_cast<PakInterface*>(ActivePakInterface());
        // A null here means the active reader is not a PakInterface at all.
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(reader->AddPakFile("main.pak"));
        // The backslash form must resolve to the entry written with '/'; on failure the manager's
        // error text is printed.
        ASSERT_TRUE(manager->ParseResourcesFile("properties\\resources.xml")) << manager->GetErrorText();
    }

    // A manifest of loose files (no pack).
    void LoadLooseManifest(const std::string& manifest)
    {
        // Written into the current scratch folder, so manifest paths are relative to it.
        WriteText("m.xml", manifest);
        ASSERT_TRUE(manager->ParseResourcesFile("m.xml")) << manager->GetErrorText();
    }

    // Adds one for each loaded resource in the group, since a bool converts to 0 or 1. Callers
    // pass only groups that exist.
    int LoadedCount(const std::string& group)
    {
        int n = 0;
        for (const auto* res : *manager->GetGroup(group)) n += res->IsLoaded();
        return n;
    }

    // Returns the message of a ResourceManagerException, or "<no exception>" so a missing throw
    // shows as a text mismatch. Other exception types pass through.
    std::string ThrownText(const std::function<void()>& lookup)
    {
        try
        {
            lookup();
        }
        catch (const ResourceManagerException& e)
        {
            return e.what();
        }
        return "<no exception>";
    }

    std::unique_ptr<PakInterface> mPak;
    FakeApp app;
    std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>(&app);
};

} // namespace

// Loading one step at a time must load exactly one more resource per step, and the order of first
// appearance must be the manifest order.
TEST_F(LoadingTest, PackedGroupLoadsOneResourceAtATimeInManifestOrder)
{
    LoadPackedFixture();
    const int total = manager->GetNumResources("Init");
    // GetNumResources leaves out the "!program" record.
    EXPECT_EQ(total, 12); // 13 records, one supplied by the program

    manager->StartLoadResources("Init");
    std::vector<std::string> order;
    // step starts at 1, so after the nth successful LoadNextResource exactly n resources are
    // loaded.
    for (int step = 1; manager->LoadNextResource(); ++step)
    {
        ASSERT_EQ(LoadedCount("Init"), step) << manager->GetErrorText();
        for (const auto* res : *manager->GetGroup("Init"))
            if (res->IsLoaded() && std::find(order.begin(), order.end(), res->mId) == order.end())
                order.push_back(res->mId);
    }
    ASSERT_FALSE(manager->HadError()) << manager->GetErrorText();
    EXPECT_EQ(order, (std::vector<std::string>{"IMAGE_map", "IMAGE_BTN", "IMAGE_SPARK", "IMAGE_ANIM", "IMAGE_GLOW",
                                               "SOUND_CLICK", "SOUND_DING", "SOUND_QUIET", "FONT_TITLE", "FONT_SYS",
                                               "FONT_LEGACY", "FONT_TITLE2"}));
    EXPECT_EQ(int(order.size()), total); // the from-program image is never loaded
    // A from-program image has a record but no loaded image, so the throwing lookup fails.
    EXPECT_THROW(manager->GetImageThrow("IMAGE_CURSOR"), ResourceManagerException);

    DDImage* map = manager->GetImageThrow("IMAGE_map");
    EXPECT_EQ(map->GetWidth(), 16);
    EXPECT_EQ(map->GetPixel(3, 3), 0xFF102030u);
    // Few colours and no nopal: the image was turned into its palette form.
    EXPECT_NE(map->mPaletteIndices, nullptr);

    // The alpha image's blue byte becomes the alpha of each pixel.
    DDImage* button = manager->GetImageThrow("IMAGE_BTN");
    // At (7, 3) the expected pixel is alpha 213 over green 140, with red and blue zero.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(button->GetPixel(x, y), uint32_t(x * 30 + y) << 24 | uint32_t(x * 20) << 8) << x << "," << y;

    // The grid's alpha is repeated in both cells.
    DDImage* spark = manager->GetImageThrow("IMAGE_SPARK");
    // The samples step by 5 and 3; every sampled pixel is checked at x and at x + 32, which is the
    // same place in the second cell.
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3)
        {
            // The green of spark.png, with alpha taken from the grid's blue byte.
            const uint32_t expected = uint32_t(y * 8 + x / 8) << 24 | 0x00FF00u;
            ASSERT_EQ(spark->GetPixel(x, y), expected);
            ASSERT_EQ(spark->GetPixel(x + 32, y), expected);
        }

    DDImage* anim = manager->GetImageThrow("IMAGE_ANIM");
    ASSERT_NE(anim->mAnimInfo, nullptr);
    EXPECT_EQ(anim->mAnimInfo->mAnimType, AnimType_PingPong);
    EXPECT_EQ(anim->mAnimInfo->mFrameDelay, 4);
    // Ping-pong over frames 0 to 4 goes up and comes back without repeating either end, which
    // makes 8 entries.
    EXPECT_EQ(anim->mAnimInfo->mFrameMap, (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1}));
    EXPECT_EQ(anim->mNumRows, 2);
    EXPECT_EQ(anim->mNumCols, 5);
    // 40 pixels over 5 columns.
    EXPECT_EQ(anim->GetCelWidth(), 8);
    EXPECT_EQ(manager->GetImageThrow("IMAGE_map")->mAnimInfo, nullptr);

    // An image that exists only as an alpha image takes the record's colour, set just for its load.
    DDImage* glow = manager->GetImageThrow("IMAGE_GLOW");
    // Alpha 120 from _glow.png at x = 2, with red from alphacolor.
    EXPECT_EQ(glow->GetPixel(2, 0), 120u << 24 | 0xFF0000u);
    // The fake keeps the compose colour seen at each image load. Only the fifth load, GLOW, saw
    // FF0000, the first saw white, and the global is white again afterwards.
    EXPECT_EQ(app.composeColors[4], 0xFF0000u);
    EXPECT_EQ(app.composeColors[0], 0xFFFFFFu);
    EXPECT_EQ(ImageLib::gAlphaComposeColor.load(), 0xFFFFFFu);

    // Sounds: a volume of 0 or more and a pan other than 0 are handed on; nothing else is.
    const int click = manager->GetSoundThrow("SOUND_CLICK");
    // The lookups return sound ids, which must all differ even though DING and QUIET share a file.
    const int ding = manager->GetSoundThrow("SOUND_DING");
    const int quiet = manager->GetSoundThrow("SOUND_QUIET");
    EXPECT_EQ(std::set<int>({click, ding, quiet}).size(), 3u);
    auto clickCalls = app.sounds.CallsFor(click);
    // The order is load, then volume, then pan.
    ASSERT_EQ(clickCalls.size(), 3u);
    EXPECT_EQ(clickCalls[0].what, "load");
    EXPECT_EQ(clickCalls[0].path, "sounds/click.wav");
    EXPECT_EQ(clickCalls[1].what, "volume");
    EXPECT_DOUBLE_EQ(clickCalls[1].value, 0.5);
    EXPECT_EQ(clickCalls[2].what, "pan");
    EXPECT_DOUBLE_EQ(clickCalls[2].value, -100);
    // DING gives neither volume nor pan, so only its load is passed on.
    EXPECT_EQ(app.sounds.CallsFor(ding).size(), 1u);
    auto quietCalls = app.sounds.CallsFor(quiet);
    // A volume of 0 still counts as 0 or more, so QUIET gets a volume call.
    ASSERT_EQ(quietCalls.size(), 2u);
    EXPECT_EQ(quietCalls[1].what, "volume");
    EXPECT_DOUBLE_EQ(quietCalls[1].value, 0.0);

    // Fonts: a descriptor font with its tags, a system font (tags are not for it), an image-and-widths font and
    // an independent copy.
    auto* title = dynamic_cast<ImageFont*>(manager->GetFontThrow("FONT_TITLE"));
    // A descriptor font loads as an ImageFont.
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsLoaded());
    // The manifest's lower-case, comma-separated tags are looked up in upper case.
    EXPECT_TRUE(title->HasTag("OUTLINE"));
    EXPECT_TRUE(title->HasTag("GLOW"));
    // Both layers are active because the Shine layer's required glow tag is set.
    EXPECT_EQ(title->mActiveLayerList.size(), 2u);
    // Advances 5 + 5.
    EXPECT_EQ(title->StringWidth("ab"), 10);
    auto* sys = dynamic_cast<SysFont*>(manager->GetFontThrow("FONT_SYS"));
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->mPointSize, 12);
    EXPECT_TRUE(sys->mBold);
    // The bold is requested and not simulated.
    EXPECT_FALSE(sys->mSimulateBold);
    EXPECT_TRUE(sys->mDrawShadow);
    auto* legacy = dynamic_cast<ImageFont*>(manager->GetFontThrow("FONT_LEGACY"));
    ASSERT_NE(legacy, nullptr);
    // The image-and-widths font must measure "ab" as 8.
    EXPECT_EQ(legacy->StringWidth("ab"), 8);
    auto* copy = dynamic_cast<ImageFont*>(manager->GetFontThrow("FONT_TITLE2"));
    ASSERT_NE(copy, nullptr);
    // A separate object, so removing a tag from the original must leave the copy's tags unchanged.
    EXPECT_NE(copy, title);
    EXPECT_TRUE(copy->HasTag("GLOW"));
    title->RemoveTag("GLOW");
    EXPECT_TRUE(copy->HasTag("GLOW"));
    // The non-throwing lookup gives the same object, or null for an unknown id.
    EXPECT_EQ(manager->GetFont("FONT_TITLE2"), copy);
    EXPECT_EQ(manager->GetFont("FONT_NONE"), nullptr);
}

// The pack's pages go once a whole group has been read, and after a picture loaded on its own; never at each file.
TEST_F(LoadingTest, ThePackIsLetGoOnceAGroupIsReadNotAtEachFile)
{
    // The pack's pages go once a whole group has been read, and again after a single image load
    // that reads a file.
    LoadPackedFixture();
    auto* pak = dynamic_cast<CountingPak*>(ActivePakInterface());
    // The count only means something when this test's CountingPak is the reader all files go
    // through.
    if (!pak) GTEST_SKIP() << "another pack reader is active in this process";
    manager->StartLoadResources("Init");
    while (manager->LoadNextResource()) ASSERT_EQ(pak->releases, 0);
    ASSERT_FALSE(manager->HadError()) << manager->GetErrorText();
    // The single release happens in the call that finds the group done.
    EXPECT_EQ(pak->releases, 1);
    // Further calls past the end release nothing more.
    EXPECT_FALSE(manager->LoadNextResource());
    EXPECT_EQ(pak->releases, 1);

    // Deleting and then loading one image reads the pack once, which gives one more release.
    manager->DeleteImage("IMAGE_map");
    ASSERT_NE(manager->LoadImage("IMAGE_map"), nullptr);
    EXPECT_EQ(pak->releases, 2);
    ASSERT_NE(manager->LoadImage("IMAGE_map"), nullptr); // loaded already: nothing read
    EXPECT_EQ(pak->releases, 2);
}

TEST_F(LoadingTest, SecondLoadLoadsNothingAndDeletedGroupsLoadAgain)
{
    // A second LoadResources of a loaded group must make no file lookups and no sound calls.
    LoadPackedFixture();
    ASSERT_TRUE(manager->LoadResources("Init")) << manager->GetErrorText();
    EXPECT_TRUE(manager->IsGroupLoaded("Init"));
    const int finds = app.findCalls;
    const size_t soundCalls = app.sounds.calls.size();
    EXPECT_TRUE(manager->LoadResources("Init"));
    EXPECT_EQ(app.findCalls, finds);
    EXPECT_EQ(app.sounds.calls.size(), soundCalls);

    const int click = manager->GetSoundThrow("SOUND_CLICK");
    // Deleting the group drops every reference the fake counts and releases the sounds, but keeps
    // the records.
    manager->DeleteResources("Init");
    EXPECT_FALSE(manager->IsGroupLoaded("Init"));
    EXPECT_EQ(app.TotalRefs(), 0);
    EXPECT_EQ(app.sounds.calls.back().what, "release");
    EXPECT_EQ(app.sounds.CallsFor(click).back().what, "release");
    EXPECT_EQ(ThrownText([&] { manager->GetImageThrow("IMAGE_map"); }), "Image resource not found: IMAGE_map");
    EXPECT_THROW(manager->GetSoundThrow("SOUND_CLICK"), ResourceManagerException);
    EXPECT_THROW(manager->GetFontThrow("FONT_TITLE"), ResourceManagerException);
    EXPECT_EQ(manager->GetNumResources("Init"), 12); // the records stay

    ASSERT_TRUE(manager->LoadResources("Init")) << manager->GetErrorText();
    // After reloading, the mask is merged again: alpha 213 over green 140 at (7, 3).
    EXPECT_EQ(manager->GetImageThrow("IMAGE_BTN")->GetPixel(7, 3), uint32_t(7 * 30 + 3) << 24 | uint32_t(140) << 8);
    EXPECT_NE(manager->GetFontThrow("FONT_TITLE2"), nullptr);
    // All 12 loadable records are loaded again.
    EXPECT_EQ(LoadedCount("Init"), 12);
}

TEST_F(LoadingTest, VariantsShareByPathAndVariantAndFlagsReachTheImage)
{
    // Init is loaded first, so Game's images meet the ones Init already put in the shared table.
    LoadPackedFixture();
    ASSERT_TRUE(manager->LoadResources("Init"));
    ASSERT_TRUE(manager->LoadResources("Game")) << manager->GetErrorText();
    DDImage* map = manager->GetImageThrow("IMAGE_map");
    DDImage* plain = manager->GetImageThrow("IMAGE_PLAIN");
    DDImage* variantB = manager->GetImageThrow("IMAGE_PLAIN_B");
    // "images/map.png" and "images/map" are different names for the table; variants differ by name, not case.
    EXPECT_NE(plain, map);
    // Variants "B" and "b" share one image, which therefore holds 2 references.
    EXPECT_NE(variantB, plain);
    EXPECT_EQ(manager->GetImageThrow("IMAGE_PLAIN_B2"), variantB);
    EXPECT_EQ(app.RefsOf(variantB), 2);
    // The flags of PLAIN_B2's record reach the shared image, even though PLAIN_B gave none.
    EXPECT_EQ(variantB->mHintFlags, MemoryImage::Hint_Texture4444 | MemoryImage::Hint_MinimalSubdivision);

    // An opaque image asked for as a display surface is purged and wants its surface.
    DDImage* opaque = manager->GetImageThrow("IMAGE_OPAQUE");
    // ddsurface on an opaque image marks it as wanting a surface and makes it purgeable.
    EXPECT_TRUE(opaque->mSurfaceWanted);
    EXPECT_TRUE(opaque->mPurgeable);
    DDImage* purged = manager->GetImageThrow("IMAGE_PURGED");
    EXPECT_TRUE(purged->mPurgeable);
    // With nobits the pixel memory is dropped, but pixels are still read through the display copy.
    EXPECT_EQ(purged->mBits, nullptr);
    EXPECT_EQ(purged->GetPixel(1, 0), 0xFF000001u); // still drawable from its display copy

    // Only the group named is freed; shared images stay while another record uses them.
    manager->DeleteResources("Game");
    // Both variant references belonged to Game, so none are left.
    EXPECT_EQ(app.RefsOf(variantB), 0);
    EXPECT_EQ(manager->GetImageThrow("IMAGE_map"), map);
    // Only Init's reference holds map.png, because PLAIN named a different path.
    EXPECT_EQ(app.RefsOf(map), 1);
}

// A copy of an image-and-widths font made through "!ref:" keeps its glyph image when the original's group is freed.
TEST_F(LoadingTest, RefCopyOutlivesTheOriginalsImage)
{
    // With Init deleted, the original FONT_LEGACY is gone and only Game's copy remains.
    LoadPackedFixture();
    ASSERT_TRUE(manager->LoadResources("Init"));
    ASSERT_TRUE(manager->LoadResources("Game"));
    manager->DeleteResources("Init");
    Font* copy = manager->GetFontThrow("FONT_LEGACY_COPY");
    MemoryImage dest(nullptr);
    // A 16 by 6 all-black target whose pixels live in this vector.
    std::vector<uint32_t> black(16 * 6, 0xFF000000u);
    dest.SetBits(black.data(), 16, 6);
    Graphics g(&dest);
    copy->DrawString(&g, 0, 4, "a", Color::White, g.GetClipRect());
    // Red is the colour of legacy.png's left columns, so the copy still draws from its glyph
    // image.
    EXPECT_EQ(dest.GetPixel(1, 1), 0xFFFF0000u);
}

TEST_F(LoadingTest, LoadFailuresGiveTheirTexts)
{
    // Loose files used by the failure groups, each group meant to fail for one reason.
    WriteImage("img/wide.png", 64, 32, 0xFF000000u);
    WriteImage("img/grid_ok.png", 32, 32, 0xFF000080u);
    WriteImage("img/small.png", 8, 8, 0xFF000000u);
    WriteText("snd/ok.wav", "RIFF");
    WriteText("fonts/broken.txt", "Layer a; Bogus 1;");
    // fonts/w.txt is never written; the FontImage case still expects the error for its missing
    // image.
    LoadLooseManifest(R"(<ResourceManifest>
<Resources id="MissingImage"><Image path="img/nothere"/></Resources>
<Resources id="MissingAlpha"><Image id="a" path="img/wide.png" alphaimage="img/nomask"/></Resources>
<Resources id="AlphaSize"><Image id="b" path="img/wide.png" variant="b" alphaimage="img/small.png"/></Resources>
<Resources id="MissingGrid"><Image id="c" path="img/wide.png" variant="c" cols="2" alphagrid="img/nogrid"/></Resources>
<Resources id="GridSize"><Image id="d" path="img/wide.png" variant="d" cols="2" alphagrid="img/wide.png"/></Resources>
<Resources id="GridOk"><Image id="e" path="img/wide.png" variant="e" cols="2" alphagrid="img/grid_ok.png"/></Resources>
<Resources id="MissingSound"><Sound id="s" path="snd/missing.wav"/></Resources>
<Resources id="FailingSound"><Sound id="t" path="snd/ok.wav"/></Resources>
<Resources id="NoIds"><Sound id="u" path="snd/ok.wav"/></Resources>
<Resources id="RefUnknown"><Font id="r" path="!ref:FONT_NOPE"/></Resources>
<Resources id="BrokenFont"><Font id="f" path="fonts/broken.txt"/></Resources>
<Resources id="MissingFont"><Font id="m" path="fonts/none.txt"/></Resources>
<Resources id="FontImage"><Font id="i" path="fonts/w.txt" image="fonts/none.png"/></Resources>
</ResourceManifest>)");
    // The fake sound loader fails for this path even though the file exists.
    app.sounds.failPaths.insert("snd/ok.wav");
    struct Case
    {
        const char* group;
        const char* error;
    };
    // An empty error text means the group is expected to load.
    const Case cases[] = {
        {"MissingImage", "Failed to load image: img/nothere"},
        {"MissingAlpha", "Failed to load image: img/nomask"},
        {"AlphaSize", "AlphaImage size mismatch between img/wide.png and img/small.png"},
        {"MissingGrid", "Failed to load image: img/nogrid"},
        {"GridSize", "GridAlphaImage size mismatch between img/wide.png and img/wide.png"},
        {"GridOk", ""},
        {"MissingSound", "Failed to load sound: snd/missing.wav"},
        {"FailingSound", "Failed to load sound: snd/ok.wav"},
        {"RefUnknown", "Ref font not found: FONT_NOPE"},
        {"BrokenFont", "Failed to load font: fonts/broken.txt"},
        {"MissingFont", "Failed to load font: fonts/none.txt"},
        {"FontImage", "Failed to load image: fonts/none.png"},
    };
    for (const Case& c : cases)
    {
        // Success is expected exactly when the expected text is empty, and so is the group's
        // loaded state.
        EXPECT_EQ(manager->LoadResources(c.group), *c.error == 0) << c.group;
        EXPECT_EQ(manager->GetErrorText(), c.error) << c.group;
        EXPECT_EQ(manager->IsGroupLoaded(c.group), *c.error == 0) << c.group;
    }
    // With no free ids, the id error is the one reported, even though snd/ok.wav is still in
    // failPaths.
    app.sounds.noFreeIds = true;
    EXPECT_FALSE(manager->LoadResources("NoIds"));
    EXPECT_EQ(manager->GetErrorText(), "Out of free sound ids");

    // A failed image holds no reference; the group loads once the cause is gone, and an image the table kept
    // from the failed try still gets its alpha image.
    EXPECT_EQ(manager->GetImageMap().at("a")->IsLoaded(), false);
    // The shared table, keyed by upper-case path and variant, kept wide.png once from
    // MissingAlpha's failed try.
    EXPECT_EQ(app.shared.count({"IMG/WIDE.PNG", ""}), 1u);
    // Blue 0x42 becomes alpha over wide.png's black pixels, which gives 0x42000000.
    WriteImage("img/nomask.png", 64, 32, 0xFF000042u);
    // The file name cache is cleared so the newly written file is found.
    Platform::InvalidateFileNameCache();
    EXPECT_TRUE(manager->LoadResources("MissingAlpha")) << manager->GetErrorText();
    EXPECT_EQ(manager->GetImageThrow("a")->GetPixel(5, 5), 0x42000000u);
    WriteImage("img/nothere.png", 2, 2, 0xFF000000u);
    Platform::InvalidateFileNameCache();
    EXPECT_TRUE(manager->LoadResources("MissingImage")) << manager->GetErrorText();
    // A successful load leaves the error text empty.
    EXPECT_EQ(manager->GetErrorText(), "");
}

TEST_F(LoadingTest, CountsAndLookupTexts)
{
    LoadLooseManifest(R"(<ResourceManifest>
<Resources id="g"><Image id="a" path="x"/><Image id="b" path="y"/><Sound id="s" path="z"/><Image id="p" path="!program"/></Resources>
<Resources id="h"><Font id="f" path="q"/></Resources>
</ResourceManifest>)");
    // g has four records; the "!program" one is not counted.
    EXPECT_EQ(manager->GetNumResources("g"), 3);
    EXPECT_EQ(manager->GetNumResources("h"), 1);
    // An empty group name counts across all groups, and the total of 5 includes the "!program"
    // record that g's own count leaves out.
    EXPECT_EQ(manager->GetNumResources(""), 5);

    EXPECT_EQ(ThrownText([&] { manager->GetImageThrow("IMAGE_NOPE"); }), "Image resource not found: IMAGE_NOPE");
    manager->StartLoadResources("g");                                                           // clears the error
    EXPECT_EQ(ThrownText([&] { manager->GetSoundThrow("s"); }), "Sound resource not found: s"); // declared, not loaded
    // The error left by the sound lookup is cleared before the font lookup.
    manager->StartLoadResources("g");
    EXPECT_EQ(ThrownText([&] { manager->GetFontThrow("f"); }), "Font resource not found: f");
    // The non-throwing lookup gives null for a declared font that was never loaded.
    EXPECT_EQ(manager->GetFont("f"), nullptr);

    // An unknown group is empty: nothing to load, and loading it succeeds.
    EXPECT_TRUE(manager->LoadResources("unknown"));
    // An unknown group has no records.
    EXPECT_EQ(manager->GetNumResources("unknown"), 0);
}

TEST_F(LoadingTest, FailedLookupBesideABackgroundLoadDoesNotStopIt)
{
    // Sixty 2 by 2 PNGs in one group give the loader enough steps to pause partway through.
    std::string manifest = "<ResourceManifest><Resources id=\"bg\">";
    for (int i = 0; i < 60; ++i)
    {
        const std::string name = "p" + std::to_string(i) + ".png";
        auto img = ImageLib::Image::Create(2, 2);
        ASSERT_TRUE(ImageLib::WritePNGImage(name, *img));
        manifest += "<Image id=\"i" + std::to_string(i) + "\" path=\"" + name + "\"/>";
    }
    LoadLooseManifest(manifest + "</Resources></ResourceManifest>");

    // The loader pauses after its sixth picture until the main thread's lookup of an unknown id has failed.
    std::atomic<int> loaded{0};
    // The two atomics are the only hand-off between the threads: the loader stops at 6 loaded, and
    // the main thread releases it once the failed lookup has returned.
    std::atomic<bool> lookedUp{false};
    std::thread loader(
        [&]
        {
            // StartLoadResources runs on the loader thread too, so the main thread waits on
            // `loaded` before it looks anything up.
            manager->StartLoadResources("bg");
            while (manager->LoadNextResource())
                if (++loaded == 6)
                    while (!lookedUp) std::this_thread::yield();
        });
    while (loaded < 6) std::this_thread::yield();
    EXPECT_EQ(ThrownText([&] { manager->GetImageThrow("IMAGE_NOPE"); }), "Image resource not found: IMAGE_NOPE");
    lookedUp = true;
    loader.join();
    // All 60 are loaded, so the failed lookup did not end the loading early.
    EXPECT_EQ(loaded, 60);
    EXPECT_EQ(LoadedCount("bg"), 60);

    // A load that does fail after such a lookup reports its own failure, not the lookup's.
    LoadLooseManifest(R"(<ResourceManifest><Resources id="bad"><Image id="m" path="missing.png"/></Resources>
</ResourceManifest>)");
    // The failing sound lookup comes between starting and loading, and the error text must still
    // be the image's own.
    manager->StartLoadResources("bad");
    EXPECT_THROW(manager->GetSoundThrow("SOUND_NOPE"), ResourceManagerException);
    EXPECT_FALSE(manager->LoadNextResource());
    EXPECT_TRUE(manager->HadError());
    EXPECT_EQ(manager->GetErrorText(), "Failed to load image: missing.png");
}

TEST_F(LoadingTest, OneImageFreedAndLoadedAgainHasItsMergedPixelsBack)
{
    LoadPackedFixture();
    // The button's merged pixel and the other images' references are noted before it is freed.
    ASSERT_TRUE(manager->LoadResources("Init")) << manager->GetErrorText();
    DDImage* button = manager->GetImageThrow("IMAGE_BTN");
    const uint32_t merged = button->GetPixel(7, 3);
    const int others = app.TotalRefs() - app.RefsOf(button);

    manager->DeleteImage("IMAGE_BTN");
    // The fake app counts this image's references as zero after DeleteImage.
    EXPECT_EQ(app.RefsOf(button), 0); // the manager no longer holds it
    EXPECT_EQ(app.TotalRefs(), others);
    EXPECT_THROW(manager->GetImageThrow("IMAGE_BTN"), ResourceManagerException);
    EXPECT_NE(manager->GetImageThrow("IMAGE_ANIM"), nullptr); // the rest of the group stays
    // One freed image is enough to make the group count as not loaded.
    EXPECT_FALSE(manager->IsGroupLoaded("Init"));
    // The unused shared image is purged, so the file is read and the alpha merged again.
    for (auto it = app.shared.begin(); it != app.shared.end();) it = it->second.refs == 0 ? app.shared.erase(it) : ++it;

    const int finds = app.findCalls;
    // The next load must read the file again, which is exactly one find, and merge the mask again.
    DDImage* again = manager->LoadImage("IMAGE_BTN");
    ASSERT_NE(again, nullptr) << manager->GetErrorText();
    EXPECT_EQ(app.findCalls, finds + 1);
    EXPECT_EQ(again->GetPixel(7, 3), merged);
    EXPECT_EQ(manager->GetImageThrow("IMAGE_BTN"), again);
    // A second LoadImage of a loaded image makes no find and adds no reference.
    EXPECT_EQ(manager->LoadImage("IMAGE_BTN"), again); // loaded: nothing is read
    EXPECT_EQ(app.findCalls, finds + 1);
    EXPECT_EQ(app.RefsOf(again), 1);

    // An unknown id gives null and leaves its lookup text as the error.
    EXPECT_EQ(manager->LoadImage("IMAGE_NONE"), nullptr);
    EXPECT_EQ(manager->GetErrorText(), "Image resource not found: IMAGE_NONE");
}
