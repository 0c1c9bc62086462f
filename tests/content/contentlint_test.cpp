// Content lint: the shipped content is whole, and the lint catches each kind of break a content edit can make.
#include "contentlint/ContentLint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using ContentLint::Paths;
using ContentLint::Report;

namespace
{

// Joins every problem line of a report, each indented and on its own line, so a failed expectation
// prints the whole list rather than just a count.
std::string Problems(const Report& report)
{
    std::string all;
    for (const std::string& p : report.problems) all += "  " + p + "\n";
    return all;
}

std::string ReadFile(const fs::path& p)
{
    // Binary mode keeps the bytes exactly as stored, so the exact search strings in the cases
    // below, newlines included, match the file as it is on disk.
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text)
{
    // The temporary stream writes and closes at the end of this statement, so the file is complete
    // before the next read or check.
    std::ofstream(p, std::ios::binary) << text;
}

// Replaces only the first occurrence of from. If it is absent, the fatal assertion fails the test
// and returns from Replace before anything is written, so the file stays unchanged.
void Replace(const fs::path& p, const std::string& from, const std::string& to)
{
    std::string text = ReadFile(p);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << p;
    text.replace(at, from.size(), to);
    WriteFile(p, text);
}

TEST(ContentLint, ShippedContentIsWhole)
{
    // The directory check turns an unbuilt content tree into one clear message instead of a long
    // list of missing-file problems.
    const Paths paths{ZEST_CONTENT_DATA, ZEST_CONTENT_PAK, ZEST_CONTENT_MUSIC};
    ASSERT_TRUE(fs::is_directory(paths.data)) << "build the content target first";
    const Report report = ContentLint::CheckAll(paths);
    EXPECT_TRUE(report.Clean()) << Problems(report);
}

TEST(ContentLint, BindsEveryHandleOnceInItsGroup)
{
    // Any group other than "Init" or "TitleScreen" is tallied as game. A handle that is added,
    // dropped or moved between groups therefore changes one of the three fixed counts below.
    int init = 0, title = 0, game = 0;
    for (const auto& r : ContentLint::BoundIds())
        (std::string(r.group) == "Init" ? init : std::string(r.group) == "TitleScreen" ? title : game)++;
    EXPECT_EQ(init, 10);
    EXPECT_EQ(title, 4);
    EXPECT_EQ(game, 159);
}

// Each case copies the shipped tree, breaks one thing the way a careless edit would, and expects the lint to name it.
struct Break
{
    const char* name;
    // Receives the root of the copied tree and edits it in place.
    std::function<void(const fs::path&)> apply;
    const char* expected; // a part of the problem line
};

// Google Test prints parameters through PrintTo; printing only the case name keeps failure
// messages short.
void PrintTo(const Break& b, std::ostream* os)
{
    *os << b.name;
}

class ContentLintBreaks : public ::testing::TestWithParam<Break>
{
};

TEST_P(ContentLintBreaks, AreReported)
{
    const Break& b = GetParam();
    // A name of this run's own: the same test may be running at once in another build (or another checkout).
    const std::string unique = std::to_string(std::random_device()());
    // For example contentlint_missing_image_ followed by a random number. The remove_all clears
    // any leftover tree of that name before the copy.
    const fs::path tree = fs::temp_directory_path() / ("contentlint_" + std::string(b.name) + "_" + unique);
    fs::remove_all(tree);
    fs::copy(ZEST_CONTENT_DATA, tree, fs::copy_options::recursive);
    b.apply(tree);
    const Report report = ContentLint::CheckAll(Paths{tree.string(), "", ""});
    // The copy is removed before the assertions, because a failing ASSERT returns from the test
    // and would leave it in the temp directory.
    fs::remove_all(tree);
    ASSERT_FALSE(report.Clean());
    // The expected text is searched in the joined list, so it only has to be part of one problem
    // line.
    EXPECT_NE(Problems(report).find(b.expected), std::string::npos) << Problems(report);
}

const Break kBreaks[] = {
    {"missing_image", [](const fs::path& t) { fs::remove(t / "images/ui/monitor.png"); },
     "IMAGE_MONITOR: image \"images/ui/monitor\" has no file"},
    {"wrong_case", [](const fs::path& t) { fs::rename(t / "images/map/map.png", t / "images/map/Map.png"); },
     "IMAGE_MAP: image"},
    {"id_misspelt", [](const fs::path& t) { Replace(t / "properties/resources.xml", "IMAGE_SOLD\"", "IMAGE_S0LD\""); },
     "Image IMAGE_SOLD is missing"},
    {"id_in_wrong_group",
     [](const fs::path& t)
     {
         // Moves the declaration: it is deleted here and then reinserted as the first entry of the
         // Game group, so the id is still declared exactly once, only in another group.
         Replace(t / "properties/resources.xml",
                 "    <Image id=\"IMAGE_LOAD_SCREEN\" path=\"images/screens/loading\"/>\n", "");
         Replace(t / "properties/resources.xml", "  <Resources id=\"Game\">\n",
                 "  <Resources id=\"Game\">\n    <Image id=\"IMAGE_LOAD_SCREEN\" path=\"images/screens/loading\"/>\n");
     },
     "IMAGE_LOAD_SCREEN is in group \"Game\""},
    {"declared_twice",
     [](const fs::path& t)
     {
         // Adds a second SOUND_CLICK just before the closing tag of the manifest's last Resources
         // group.
         Replace(t / "properties/resources.xml", "  </Resources>\n</ResourceManifest>",
                 "    <Sound id=\"SOUND_CLICK\" path=\"sounds/click\"/>\n  </Resources>\n</ResourceManifest>");
     },
     "SOUND_CLICK declared twice"},
    {"sound_missing", [](const fs::path& t) { fs::remove(t / "sounds/bomb.wav"); }, "Sound SOUND_BOMB"},
    {"wrong_size",
     [](const fs::path& t)
     {
         // The file keeps its name and stays present but now holds another picture, so only its
         // dimensions can be wrong.
         fs::copy_file(t / "images/ui/button.png", t / "images/gameplay/burner_on.png",
                       fs::copy_options::overwrite_existing);
     },
     "IMAGE_BURNER_ON must be 49x49"},
    {"texts_short",
     [](const fs::path& t)
     {
         std::string text = ReadFile(t / "properties/lng.xml");
         const size_t at = text.find("  <String LNG=\"en\" Id=\"DAY_LOST\">Day lost!</String>");
         // Erases from the start of the DAY_LOST entry to one past the next newline, removing the
         // whole line.
         text.erase(at, text.find('\n', at) + 1 - at);
         WriteFile(t / "properties/lng.xml", text);
     },
     "232 entries"},
    {"text_without_glyph", [](const fs::path& t) { Replace(t / "properties/lng.xml", ">Choose<", ">Choose \x7f<"); },
     "no glyph for character 127"},
    {"empty_placeholder",
     [](const fs::path& t) { Replace(t / "properties/lng.xml", ">-</String> <!-- 43 -->", "></String>"); },
     "entry 43 is empty"},
    {"level_time_zero",
     [](const fs::path& t) { Replace(t / "levels/levels.xml", "Num=\"7\" Time=\"120\"", "Num=\"7\" Time=\"0\""); },
     "level 7: Time must be given and positive"},
    {"level_missing", [](const fs::path& t) { Replace(t / "levels/levels.xml", "Num=\"70\"", "Num=\"71\""); },
     "level 70 is missing"},
    {"inlay_order_too_big",
     [](const fs::path& t)
     {
         // Only the first Person with these exact attributes is changed.
         Replace(t / "levels/levels.xml", "<Person Type=\"0\" Pizza=\"0\" Snack=\"-1\"/>",
                 "<Person Type=\"0\" Pizza=\"7\" Snack=\"-1\"/>");
     },
     "stage 0 orders cover"},
    {"bonus_day_with_wishes",
     [](const fs::path& t)
     {
         std::string text = ReadFile(t / "levels/levels.xml");
         // Finds the first Prob=" after level 17's opening tag; the +6 skips the six characters of
         // Prob=" so the position lands on the value.
         const size_t prob = text.find("Prob=\"", text.find("<Level Num=\"17\"")) + 6;
         text.replace(prob, text.find('"', prob) - prob, "128");
         WriteFile(t / "levels/levels.xml", text);
     },
     "level 17: a bonus day has no snack counter: FoodWants Prob must be 0"},
    {"pizza_index_out_of_range",
     [](const fs::path& t) { Replace(t / "levels/levels.xml", "Pizza=\"1\"", "Pizza=\"8\""); },
     "Pizza out of the dish list"},
    {"hunt_object_too_small",
     [](const fs::path& t)
     {
         std::string text = ReadFile(t / "levels/levels.xml");
         const size_t at = text.find("<Object Pic=\"light\"");
         const size_t w = text.find(" w=\"", at);
         // Each replacement spans from the attribute's leading space up to the next attribute ("
         // h=") or the tag end. The h attribute is searched again after this edit because it
         // shifted the positions.
         text.replace(w, text.find(" h=", w) - w, " w=\"1.0\"");
         const size_t h = text.find(" h=\"", at);
         text.replace(h, text.find("/>", h) - h, " h=\"1.0\"");
         WriteFile(t / "levels/levels.xml", text);
     },
     "Object \"light\" is shown smaller than 16 pixels"},
    {"background_missing", [](const fs::path& t) { fs::remove(t / "images/gameplay/bg_pizzeria3.png"); },
     "Background: image \"images/gameplay/bg_pizzeria3\" has no file"},
    {"upgrade_row_missing",
     [](const fs::path& t)
     { Replace(t / "levels/Upgrades.xml", "<Upgrade Name=\"Plate 10\" Price=\"1800\" IntValue=\"10\"/>", ""); },
     "plate parameter 1 has 2 rows"},
    {"battery_charge_backwards",
     [](const fs::path& t)
     {
         // The steps needed rising with the price: every step bought costs the battery a lamp.
         for (int i = 0; i < 6; ++i)
         {
             const std::string row = "<Upgrade Name=\"Charge " + std::to_string(i) + "\" Price=\"";
             std::string text = ReadFile(t / "levels/Upgrades.xml");
             // The +10 skips the ten characters of IntValue=". Rows Charge 0 to Charge 5 are given
             // the values 0, 1, …, 5, so the steps needed rise row by row.
             const size_t at = text.find("IntValue=\"", text.find(row)) + 10;
             text.replace(at, text.find('"', at) - at, std::to_string(i));
             // The file is written back on each pass because the next pass rereads it.
             WriteFile(t / "levels/Upgrades.xml", text);
         }
     },
     "battery parameter 1 row 1 (charge steps needed 1) helps no more than the row before it (0)"},
    {"upgrade_cheaper_than_the_step_before",
     [](const fs::path& t)
     { Replace(t / "levels/Upgrades.xml", "Name=\"Sweet 3\" Price=\"300\"", "Name=\"Sweet 3\" Price=\"200\""); },
     "coffee machine parameter 2 row 3 costs no more than the row before it"},
    {"map_point_missing", [](const fs::path& t) { Replace(t / "levels/map.xml", "<Point ", "<Dot "); },
     "69 level points"},
    {"map_first_point_at_the_edge",
     [](const fs::path& t)
     {
         std::string text = ReadFile(t / "levels/map.xml");
         // The +10 skips `<Point x="` in the first point of the file, and its value becomes 40.
         const size_t x = text.find("<Point x=\"") + 10;
         text.replace(x, text.find('"', x) - x, "40");
         WriteFile(t / "levels/map.xml", text);
     },
     "first level point stands 40 pixels from the map's left edge"},
    {"effect_truncated", [](const fs::path& t) { WriteFile(t / "effects/fog.psi", std::string(100, '\0')); },
     "effects/fog.psi: missing or shorter"},
    {"attached_effect_ends",
     [](const fs::path& t)
     {
         std::string data = ReadFile(t / "effects/drink.psi");
         const float one = 1.0f;
         // Overwrites bytes 8 to 11 with the in-memory bytes of 1.0f, so the result follows the
         // host's byte order.
         data.replace(8, 4, reinterpret_cast<const char*>(&one), 4);
         WriteFile(t / "effects/drink.psi", data);
     },
     "drink.psi: an attached effect must be endless"},
    {"animation_frame_missing", [](const fs::path& t) { fs::remove(t / "images/persons/alien/pay2.png"); },
     "characters/alien_anime.xml: image \"images/persons/alien/pay2\" has no file"},
    {"animation_state_missing",
     [](const fs::path& t) { Replace(t / "characters/boy_anime.xml", "<Anime name=\"pay\">", "<Anime>"); },
     "boy_anime.xml: needs the waiting, angry and paying states"},
    {"paying_too_short",
     [](const fs::path& t)
     {
         // Each call changes the first remaining time="20", so four calls change four frames; if
         // fewer than four are present, Replace fails the test.
         for (int i = 0; i < 4; ++i) Replace(t / "characters/girl_anime.xml", "time=\"20\"", "time=\"2\"");
     },
     "girl_anime.xml: the paying animation should last 0.4 to 2 s"},
    {"pizza_wrong_size",
     [](const fs::path& t)
     {
         fs::copy_file(t / "images/gameplay/pizza/3x3.png", t / "images/gameplay/pizza/3x4.png",
                       fs::copy_options::overwrite_existing);
     },
     "pizza/3x4 must be 147x196"},
    {"how_to_play_icons_overlap",
     [](const fs::path& t)
     {
         // The small 2x2 icon takes on the 3x3 icon's size, which is expected to crowd the
         // how-to-play layout.
         fs::copy_file(t / "images/gameplay/pizza/3x3small.png", t / "images/gameplay/pizza/2x2small.png",
                       fs::copy_options::overwrite_existing);
     },
     "how-to-play page: pizza/2x2small"},
    {"broken_xml", [](const fs::path& t) { Replace(t / "levels/Dishes.xml", "</Dishes>", "</Dish>"); },
     "levels/Dishes.xml: XML error"},
};

// Each instance is named after its case, so the names in kBreaks must be unique and valid in test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, ContentLintBreaks, ::testing::ValuesIn(kBreaks),
                         [](const ::testing::TestParamInfo<Break>& info) { return std::string(info.param.name); });

} // namespace
