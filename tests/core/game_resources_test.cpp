// Resource binding: every handle bound in order, the first missing name ends a group, its message and partial state.
#include "game/core/GameResources.h"
#include "tests/core/ResourceHandles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Zest;

namespace
{

// Answers lookups from a set of present names with distinct fake objects, and records its first error the way
// the resource manager does.
class TableLookup : public ResourceLookup
{
public:
    // Names whose lookups fail; a lookup of any other name succeeds.
    std::set<std::string> missing;
    // Holds only the first failure text, as the resource manager does; a test may set it
    // beforehand to stand for an earlier load failure, and Fail then leaves it as it is.
    std::string errorText;
    // Each successful lookup in call order, repeats included, so its size counts the handles bound
    // so far.
    std::vector<std::string> order;
    std::map<std::string, int> ids;

    int Id(const std::string& name)
    {
        order.push_back(name);
        // A repeated name finds its existing entry and gets its first id back; a new name gets the
        // count plus one, so the third distinct name gets 3 and no id is ever 0.
        auto [it, added] = ids.emplace(name, static_cast<int>(ids.size()) + 1);
        return it->second;
    }
    void Fail(const std::string& text)
    {
        // The text is kept before the throw; the Extract functions end the group on this error and
        // return false, as the tests below expect.
        if (errorText.empty()) errorText = text;
        throw ResourceLookupError(text);
    }
    Image* GetImageThrow(const std::string& id) override
    {
        if (missing.count(id)) Fail("Image resource not found: " + id);
        // A fake address that is never dereferenced: id 3 gives 48, so handles are non-null,
        // distinct, and checkable as 16 times the id.
        return reinterpret_cast<Image*>(static_cast<uintptr_t>(Id(id)) * 16);
    }
    int GetSoundThrow(const std::string& id) override
    {
        if (missing.count(id)) Fail("Sound resource not found: " + id);
        // Ids start at 1, so a bound sound is never the 0 a cleared handle holds.
        return Id(id);
    }
    Font* GetFontThrow(const std::string& id) override
    {
        if (missing.count(id)) Fail("Font resource not found: " + id);
        return reinterpret_cast<Font*>(static_cast<uintptr_t>(Id(id)) * 16);
    }
};

// The handles are program-wide; each test starts from zero.
void ClearAll()
{
    // Binds every group through a lookup that answers null and 0.
    CoreTest::ClearResourceHandles();
}

int Count(const std::vector<ResourceName>& names, ResourceKind kind)
{
    // Each comparison adds 1 when true and 0 when false.
    int n = 0;
    for (const ResourceName& r : names) n += r.kind == kind;
    return n;
}

} // namespace

TEST(GameResources, GroupsHoldTheirNamesInBindingOrder)
{
    // Expected counts per group; summed over all groups they come to 173, the total checked below.
    const struct
    {
        const std::vector<ResourceName>* names;
        int fonts, images, sounds;
    } groups[] = {{&InitResourceNames(), 6, 4, 0},
                  {&LoaderBarResourceNames(), 0, 3, 1},
                  {&GameResourceNames(), 0, 123, 30},
                  {&ScreenResourceNames(), 0, 6, 0}};
    std::set<std::string> all;
    for (const auto& g : groups)
    {
        EXPECT_EQ(Count(*g.names, ResourceKind::Font), g.fonts);
        EXPECT_EQ(Count(*g.names, ResourceKind::Image), g.images);
        EXPECT_EQ(Count(*g.names, ResourceKind::Sound), g.sounds);
        // Compares neighbouring pairs from index 1 on, so a group with one name or none has
        // nothing to compare.
        for (size_t i = 1; i < g.names->size(); ++i)
        {
            const ResourceName& a = (*g.names)[i - 1];
            const ResourceName& b = (*g.names)[i];
            // Fonts, then images, then sounds; within a kind in byte order (IMAGE_ before IM_BONUS_).
            EXPECT_TRUE(a.kind < b.kind || (a.kind == b.kind && std::string(a.name) < b.name))
                << a.name << " " << b.name;
        }
        // The set spans all groups, so a name repeated in another group also fails here.
        for (const ResourceName& r : *g.names) EXPECT_TRUE(all.insert(r.name).second) << r.name;
    }
    EXPECT_EQ(all.size(), 173u);
    EXPECT_TRUE(all.count("SOUND_TAKE_ICECREEM") && all.count("IM_BONUS_HART") && all.count("IMAGE_COFE_MAC"));
}

TEST(GameResources, EveryHandleIsBoundAndDistinct)
{
    // Starts from cleared handles so that nothing set by an earlier test hides an unbound one.
    ClearAll();
    EXPECT_EQ(IMAGE_MONITOR, nullptr);
    EXPECT_EQ(SOUND_CLICK, 0);
    TableLookup lookup;
    EXPECT_TRUE(ExtractInitResources(lookup));
    EXPECT_TRUE(ExtractLoaderBarResources(lookup));
    EXPECT_TRUE(ExtractGameResources(lookup));
    // The big pictures of single screens are no part of the game's binding: their screens load them.
    EXPECT_EQ(lookup.order.size(), 167u);
    // Three groups take 167 lookups, six fewer than all 173, and a screen handle is still null.
    EXPECT_EQ(IMAGE_W_LEVEL_COMPLETE, nullptr);
    EXPECT_TRUE(ExtractScreenResources(lookup));
    EXPECT_EQ(lookup.order.size(), 173u);
    // Matching 16 times the id shows that each handle holds the value of its own lookup.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FONT_BUTTON), 16u * lookup.ids["FONT_BUTTON"]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(IMAGE_W_LEVEL_COMPLETE), 16u * lookup.ids["IMAGE_W_LEVEL_COMPLETE"]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(IM_BONUS_PARTICLE3), 16u * lookup.ids["IM_BONUS_PARTICLE3"]);
    EXPECT_EQ(SOUND_CONTINUE, lookup.ids["SOUND_CONTINUE"]);
    EXPECT_EQ(SOUND_TIME_IS_UP, lookup.ids["SOUND_TIME_IS_UP"]);
    EXPECT_TRUE(lookup.errorText.empty());
}

TEST(GameResources, FirstMissingNameEndsTheGroupAndKeepsEarlierHandles)
{
    ClearAll();
    TableLookup lookup;
    // Handles bound before SOUND_MATCH stay set; it and those after it, in byte order, stay 0.
    lookup.missing = {"SOUND_MATCH"};
    EXPECT_FALSE(ExtractGameResources(lookup));
    EXPECT_EQ(lookup.errorText, "Sound resource not found: SOUND_MATCH");
    EXPECT_NE(IMAGE_W_HINT_ARROW_RIGHT, nullptr);
    EXPECT_NE(IM_BONUS_PARTICLE3, nullptr);
    EXPECT_NE(SOUND_APPEAR_BOMB, 0);
    EXPECT_NE(SOUND_MAIN_GOAL, 0);
    EXPECT_EQ(SOUND_MATCH, 0);
    EXPECT_EQ(SOUND_MATCH4, 0);
    EXPECT_EQ(SOUND_TIME_IS_UP, 0);

    // Two missing names: the message names the first in binding order, fonts before images.
    ClearAll();
    TableLookup two;
    // Fonts bind first, so FONT_TEST is reported even though the image is missing too;
    // FONT_SIMPLE, earlier in byte order, is already bound.
    two.missing = {"IMAGE_CUSTOM_DRAGGING", "FONT_TEST"};
    EXPECT_FALSE(ExtractInitResources(two));
    EXPECT_EQ(two.errorText, "Font resource not found: FONT_TEST");
    EXPECT_NE(FONT_SIMPLE, nullptr);
    EXPECT_EQ(FONT_TEST, nullptr);
    EXPECT_EQ(IMAGE_CUSTOM_POINTER, nullptr);
}

TEST(GameResources, AnEarlierLoadFailureKeepsItsMessageAndOtherErrorsPassThrough)
{
    ClearAll();
    TableLookup lookup;
    // Fail writes text only when none is present, so this earlier message survives.
    lookup.errorText = "Failed to load image: images/title.png";
    lookup.missing = {"IMAGE_TITLE"};
    EXPECT_FALSE(ExtractGameResources(lookup));
    EXPECT_EQ(lookup.errorText, "Failed to load image: images/title.png");

    class Broken : public TableLookup
    {
        // An exception other than ResourceLookupError leaves the Extract call uncaught.
        int GetSoundThrow(const std::string&) override { throw std::logic_error("not ours"); }
    } broken;
    EXPECT_THROW(ExtractLoaderBarResources(broken), std::logic_error);
}
