// Image files: every decoder's pixels, the refusal of bad input, the file search, alpha merging and the writers.
#include "image_fixtures.h"

#include "data/ImageCodecs.h"
#include "data/ImageLib.h"
#include "data/J2KCodec.h"
#include "platform/Debug.h"
#include "platform/Modules.h"
#include "platform/System.h"
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <zlib.h>

using namespace ImageFixtures;
using ImageLib::Image;

namespace
{

using Decoder = std::unique_ptr<Image> (*)(ImageLib::ImageSource&);

// Wraps the bytes in a MemorySource on the stack and passes it to the decoder, so the source lives
// only for the call. Every decode test goes through here, which lets decoders be passed around as
// plain function pointers, as FormatSample does.
std::unique_ptr<Image> Decode(Decoder decode, const Bytes& bytes)
{
    ImageLib::MemorySource source(bytes.data(), bytes.size());
    return decode(source);
}

// Copies width times height pixels from GetBits, so whole images can be compared with EXPECT_EQ.
// The product is taken in size_t so that a large image cannot overflow int.
std::vector<uint32_t> Pixels(const Image& image)
{
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + static_cast<size_t>(image.mWidth) * image.mHeight);
}

// Largest difference of any channel between two pixel arrays.
int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Walks b with a's indices, so b must hold at least as many pixels. Each pixel is split into
    // its four bytes, alpha included: 0xFF102030 against 0xFF10202A gives 6.
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            worst =
                std::max(worst, std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF)));
    return worst;
}

// Sets each alpha byte to 0xFF, so 0x80123456 becomes 0xFF123456. This is the reference for JPEG
// results, which come back opaque whatever alpha went in.
std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels) p |= 0xFF000000;
    return pixels;
}

// Loads the JPEG 2000 codec for the test and frees it afterwards.
struct J2KCodecLoaded
{
    // Restoring hidden modules first undoes any HideModule or HideModuleEntry left by an earlier
    // case. Registering again before loading puts a working module in place for LoadJ2KCodec.
    J2KCodecLoaded()
    {
        Platform::RestoreHiddenModules();
        ImageLib::RegisterJ2KCodecModule();
        ImageLib::LoadJ2KCodec();
    }
    // Frees the codec, then restores and re-registers the module, so the next test or case starts
    // from a registered module. MissingOrOldCodecLoadsNothingAndIsFreed relies on the load count
    // being zero once this has run.
    ~J2KCodecLoaded()
    {
        ImageLib::FreeJ2KCodec();
        Platform::RestoreHiddenModules();
        ImageLib::RegisterJ2KCodecModule();
    }
};

// ---- TGA ----

TEST(ImageTga, DecodesRawAndRunLengthPixelsExactly)
{
    // Runs of equal pixels, crossing the row ends, next to changing ones.
    std::vector<uint32_t> px = Gradient(7, 5);
    // Pixels 3 to 11 share one value. That run of nine crosses from the first row of seven into
    // the second, so a run-length packet spans a row end.
    for (int i = 3; i < 12; ++i) px[i] = 0x80123456;
    struct Case
    {
        const char* name;
        TgaOptions options;
    };
    // Every layout must give back the gradient bit for bit, alpha included. This checks both the
    // raw and the run-length paths, and that the ID and colour-map bytes are skipped.
    const Case cases[] = {
        {"raw", {}},
        {"run-length", {.type = 10, .runLength = true}},
        {"id and colour map skipped", {.id = "made by hand", .colourMapEntries = 3}},
        {"run-length after an id", {.type = 10, .id = "x", .runLength = true}},
    };
    for (const Case& c : cases)
    {
        auto image = Decode(ImageLib::DecodeTGA, MakeTga(7, 5, px, c.options));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->mWidth, 7) << c.name;
        EXPECT_EQ(image->GetHeight(), 5) << c.name;
        EXPECT_EQ(Pixels(*image), px) << c.name;
    }
}

TEST(ImageTga, RefusesOtherLayoutsAndSizes)
{
    const std::vector<uint32_t> px(4, 0xFF00FF00);
    struct Case
    {
        const char* name;
        int width, height;
        TgaOptions options;
    };
    // Each case changes one field of an acceptable file. The size cases test the limits the case
    // names give: 16384 by 4096 is exactly 67108864 pixels, 64 megapixels, so one more row goes
    // over.
    const Case cases[] = {
        {"24 bits per pixel", 2, 2, {.bitsPerPixel = 24}},
        {"bottom-left origin", 2, 2, {.descriptor = 0x08}},
        {"no alpha bits", 2, 2, {.descriptor = 0x20}},
        {"colour-mapped type", 2, 2, {.type = 1}},
        {"grey type", 2, 2, {.type = 3}},
        {"run-length colour-mapped type", 2, 2, {.type = 9}},
        {"zero width", 0, 2, {}},
        {"wider than 16384", 16385, 1, {}},
        {"more than 64 megapixels", 16384, 4097, {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(ImageLib::DecodeTGA, MakeTga(c.width, c.height, px, c.options))) << c.name;
}

// ---- GIF ----

struct GifCase
{
    const char* name;
    int width, height;
    int colours;
    GifOptions options;
};

// Steps by 0x010305 from 0x102030, so entry 2 is 0x12263A. The mask drops any carry past 24 bits,
// so an alpha byte can be ORed on top.
std::vector<uint32_t> TestPalette(int count)
{
    std::vector<uint32_t> palette;
    for (int i = 0; i < count; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010305 + 0x102030) & 0xFFFFFF);
    return palette;
}

TEST(ImageGif, DecodesIndicesThroughThePalette)
{
    // Code sizes run from 1 to 8, with global and local tables, interlacing and a transparent
    // index. The two 120x90 cases at code size 8 fill the code table, once cleared by the encoder
    // and once with deferredClear.
    const GifCase cases[] = {
        {"global table", 9, 6, 16, {.minCodeSize = 4}},
        {"local table", 9, 6, 16, {.minCodeSize = 4, .localTable = true}},
        {"two colours, code size 1", 17, 3, 2, {.minCodeSize = 1}},
        {"code size 8 with extensions", 31, 7, 256, {.minCodeSize = 8}},
        {"no extensions", 5, 5, 4, {.minCodeSize = 2, .extras = false}},
        {"interlaced", 6, 13, 8, {.minCodeSize = 3, .interlaced = true}},
        {"interlaced, one row", 6, 1, 8, {.minCodeSize = 3, .interlaced = true}},
        {"transparent index", 8, 8, 8, {.minCodeSize = 3, .transparent = 5}},
        {"table fills, encoder clears", 120, 90, 256, {.minCodeSize = 8}},
        {"table fills, deferred clear", 120, 90, 256, {.minCodeSize = 8, .deferredClear = true}},
    };
    // A fixed seed keeps the noise, and with it every encoded file, the same on each run.
    std::mt19937 random(7);
    for (const GifCase& c : cases)
    {
        const auto palette = TestPalette(c.colours);
        std::vector<int> indices(static_cast<size_t>(c.width) * c.height);
        // Runs as well as noise, so that strings repeat and the table is used.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] =
                (i / 5) % 3 == 0 ? static_cast<int>(i / 15) % c.colours : static_cast<int>(random() % c.colours);
        auto image = Decode(ImageLib::DecodeGIF, MakeGif(c.width, c.height, indices, palette, c.options));
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->mWidth, c.width) << c.name;
        ASSERT_EQ(image->mHeight, c.height) << c.name;
        std::vector<uint32_t> expected;
        // The transparent index decodes to 0, transparent black. Every other index gets its
        // palette colour with alpha 0xFF.
        for (int index : indices)
            expected.push_back(index == c.options.transparent ? 0u : 0xFF000000 | palette[static_cast<size_t>(index)]);
        EXPECT_EQ(Pixels(*image), expected) << c.name;
    }
}

TEST(ImageGif, IndicesBeyondTheTableAreOpaqueBlack)
{
    // Indices 4 and 7 fit in code size 3, which allows 0 to 7, but they lie past the four palette
    // entries.
    const std::vector<int> indices = {0, 1, 2, 3, 4, 7, 1, 0};
    // A four-entry global table for code size 3, and no table at all.
    auto image = Decode(ImageLib::DecodeGIF, MakeGif(8, 1, indices, TestPalette(4), {.minCodeSize = 3}));
    ASSERT_TRUE(image);
    const auto p = TestPalette(4);
    const std::vector<uint32_t> expected = {0xFF000000 | p[0], 0xFF000000 | p[1], 0xFF000000 | p[2], 0xFF000000 | p[3],
                                            0xFF000000,        0xFF000000,        0xFF000000 | p[1], 0xFF000000 | p[0]};
    EXPECT_EQ(Pixels(*image), expected);

    // An empty palette gives no table at all, so every index decodes as 0xFF000000, whether it is
    // in range or not.
    image = Decode(ImageLib::DecodeGIF, MakeGif(8, 1, indices, {}, {.minCodeSize = 3}));
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(8, 0xFF000000));
}

// A one-colour 4x2 GIF whose image data are the given codes (code size 2: clear 4, end 5).
Bytes GifWithCodes(const std::vector<std::pair<int, int>>& codesAndWidths)
{
    // Only the header, size, palette and code size 2 of this file matter. data is where the LZW
    // bytes that MakeGif wrote begin, found by counting back from the one-byte trailer 0x3B. The
    // file is cut there, and the hand-written codes plus a new trailer take their place.
    Bytes gif = MakeGif(4, 2, std::vector<int>(8, 1), {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {.minCodeSize = 2});
    const size_t data = gif.size() - 1 - GifLzw(std::vector<int>(8, 1), 2).size();
    GifCodeWriter w;
    for (auto [code, width] : codesAndWidths) w.Put(code, width);
    const Bytes blocks = w.Finish();
    gif.resize(data);
    gif.insert(gif.end(), blocks.begin(), blocks.end());
    gif.push_back(0x3B);
    return gif;
}

TEST(ImageGif, BadCodeStreamsStopDecodingAndLeaveTransparentBlack)
{
    // Palette index 1 in GifWithCodes is 0x00FF00, which decodes as this opaque green.
    const uint32_t g = 0xFF00FF00;
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        std::vector<uint32_t> expected;
    };
    // With code size 2, codes start 3 bits wide and the first free code is 6. In "code equal to
    // the next code", clear comes first and literal 1 gives one g. Code 6 is not yet in the table,
    // so it stands for the last string plus its own first pixel, two more g, and end follows. Code
    // 7, above the next code, stops decoding after the pixel already written. Pixels never written
    // stay 0.
    const Case cases[] = {
        {"literals then end", {{4, 3}, {1, 3}, {1, 3}, {5, 3}}, {g, g, 0, 0, 0, 0, 0, 0}},
        {"first code after clear not a literal", {{4, 3}, {6, 3}, {1, 3}}, std::vector<uint32_t>(8, 0)},
        {"code above the next code", {{4, 3}, {1, 3}, {7, 3}, {1, 3}}, {g, 0, 0, 0, 0, 0, 0, 0}},
        {"code equal to the next code", {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {g, g, g, 0, 0, 0, 0, 0}},
        {"stream runs out", {{4, 3}, {1, 3}}, {g, 0, 0, 0, 0, 0, 0, 0}},
        {"clear twice, then a string code", {{4, 3}, {4, 3}, {1, 3}, {6, 3}, {5, 3}}, {g, g, g, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto image = Decode(ImageLib::DecodeGIF, GifWithCodes(c.codes));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(Pixels(*image), c.expected) << c.name;
    }
}

TEST(ImageGif, RefusesBadHeaders)
{
    const std::vector<int> indices(4, 1);
    const auto palette = TestPalette(4);
    // Builds a 2x2 file from the shared indices and palette; width and height can be overridden.
    auto gif = [&](const GifOptions& o, int w = 2, int h = 2) { return MakeGif(w, h, indices, palette, o); };
    Bytes badSignature = gif({.minCodeSize = 2});
    // Byte 4 is the digit after "GIF8", so the signature becomes "GIF88a" whichever version
    // MakeGif wrote.
    badSignature[4] = '8';
    // A signature, a 1x1 screen with no global table, and then at once the trailer 0x3B.
    Bytes onlyTrailer = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    // The same screen, then a comment extension (0x21 0xFE) holding one one-byte sub-block and its
    // zero terminator. The file ends with no image and no trailer.
    Bytes noTrailerNoImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xFE, 1, 'x', 0};
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"signature", badSignature},
        {"minimum code size 0", gif({.minCodeSize = 0})},
        {"minimum code size 12", gif({.minCodeSize = 12})},
        {"trailer before any image", onlyTrailer},
        {"file ends before any image", noTrailerNoImage},
        {"zero width", MakeGif(0, 2, {}, palette, {.minCodeSize = 2})},
        {"taller than 16384", MakeGif(1, 16385, indices, palette, {.minCodeSize = 2})},
    };
    for (const Case& c : cases) EXPECT_FALSE(Decode(ImageLib::DecodeGIF, c.bytes)) << c.name;
}

// ---- PNG ----

TEST(ImagePng, EveryColourTypeAndDepthGivesArgb)
{
    struct Case
    {
        const char* name;
        PngRecipe recipe;
        std::vector<uint32_t> expected;
    };
    // Samples below 8 bits are scaled up: 4-bit 3 becomes 0x33 and 1-bit 1 becomes 0xFF. 16-bit
    // samples keep their high byte, so rgba {0x0102, 0x0304, 0x0506, 0x0708} gives 0x07010305. A
    // tRNS grey value or palette alpha list sets alpha, and palette entries beyond that list stay
    // opaque.
    const Case cases[] = {
        {"grey 8",
         {.width = 3, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .samples = {0, 128, 255}},
         {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"grey 1 bit",
         {.width = 3, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1, .samples = {1, 0, 1}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey 4 bits with a transparent value",
         {.width = 3,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 4,
          .samples = {3, 15, 0},
          .transparentGrey = 3},
         {0x00333333, 0xFFFFFFFF, 0xFF000000}},
        {"grey 16 keeps the high byte",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16, .samples = {0x12FF, 0xAB01}},
         {0xFF121212, 0xFFABABAB}},
        {"rgb 8",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_RGB, .samples = {1, 2, 3, 250, 128, 0}},
         {0xFF010203, 0xFFFA8000}},
        {"rgb 16",
         {.width = 1,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_RGB,
          .bitDepth = 16,
          .samples = {0x1234, 0x5678, 0x9ABC}},
         {0xFF12569A}},
        {"palette with partial transparency",
         {.width = 4,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .samples = {0, 1, 2, 3},
          .palette = {0x112233, 0x445566, 0x778899, 0xAABBCC},
          .paletteAlpha = {0, 0x80}},
         {0x00112233, 0x80445566, 0xFF778899, 0xFFAABBCC}},
        {"palette 2 bits",
         {.width = 3,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .bitDepth = 2,
          .samples = {2, 0, 1},
          .palette = {0xFF0000, 0x00FF00, 0x0000FF}},
         {0xFF0000FF, 0xFFFF0000, 0xFF00FF00}},
        {"grey and alpha 8",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .samples = {0x40, 0x10, 0xC0, 0xFF}},
         {0x10404040, 0xFFC0C0C0}},
        {"grey and alpha 16",
         {.width = 1,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_GRAY_ALPHA,
          .bitDepth = 16,
          .samples = {0x4000, 0x1000}},
         {0x10404040}},
        {"rgba 8",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .samples = {1, 2, 3, 4, 5, 6, 7, 8}},
         {0x04010203, 0x08050607}},
        {"rgba 16",
         {.width = 1,
          .height = 1,
          .colourType = PNG_COLOR_TYPE_RGB_ALPHA,
          .bitDepth = 16,
          .samples = {0x0102, 0x0304, 0x0506, 0x0708}},
         {0x07010305}},
    };
    for (const Case& c : cases)
    {
        auto image = Decode(ImageLib::DecodePNG, MakePng(c.recipe));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->mWidth, c.recipe.width) << c.name;
        EXPECT_EQ(Pixels(*image), c.expected) << c.name;
    }
}

TEST(ImagePng, InterlacedImagesComeOutInRowOrder)
{
    // 13x11 reaches every one of the seven passes with partial blocks at the edges.
    const int w = 13, h = 11;
    const auto px = Gradient(w, h);
    for (int depth : {8, 16})
    {
        PngRecipe recipe{
            .width = w, .height = h, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = depth, .interlaced = true};
        // Channels are pushed as red, green, blue, alpha (shifts 16, 8, 0, 24). At 16 bits each
        // byte v is stored as v times 257, so 0xAB becomes 0xABAB, and keeping the high byte gives
        // back the exact source pixel.
        for (uint32_t p : px)
            for (int s : {16, 8, 0, 24})
                recipe.samples.push_back(
                    static_cast<uint16_t>(depth == 16 ? ((p >> s) & 0xFF) * 257 : (p >> s) & 0xFF));
        auto image = Decode(ImageLib::DecodePNG, MakePng(recipe));
        ASSERT_TRUE(image) << depth;
        EXPECT_EQ(Pixels(*image), px) << depth;
    }
}

// Replaces the IHDR size of a PNG and mends the chunk's checksum.
Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height)
{
    // The IHDR data start at offset 16, after the 8-byte signature, 4-byte length and 4-byte type.
    // Width and height sit there big-endian.
    for (int i = 0; i < 4; ++i)
    {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored at 29
    // to 32. Without it the file would be refused for its checksum rather than its size.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(ImagePng, RefusesOversizeAndDamagedFiles)
{
    Platform::DebugOutputCapture quiet; // the decoders report every refusal
    const Bytes png = MakePng({.width = 2, .height = 2, .colourType = PNG_COLOR_TYPE_GRAY, .samples = {1, 2, 3, 4}});
    // Rewriting the same size must still decode, which shows WithPngSize keeps a valid file. Each
    // refusal below therefore comes from the changed field.
    ASSERT_TRUE(Decode(ImageLib::DecodePNG, WithPngSize(png, 2, 2)));
    Bytes badCrc = png;
    // Offset 30 lies inside the IHDR CRC, which runs from 29 to 32, so only the checksum is wrong.
    badCrc[30] ^= 0x55;
    Bytes badData = png;
    badData[png.size() - 20] ^= 0xFF; // inside the compressed data
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // A 3x3 header over 2x2 grey data needs 3 rows of 4 bytes, but only 2 rows of 3 are inflated.
    const Case cases[] = {
        {"wider than 16384", WithPngSize(png, 16385, 1)},
        {"more than 64 megapixels", WithPngSize(png, 16384, 4097)},
        {"header checksum", badCrc},
        {"compressed data", badData},
        {"size disagrees with the data", WithPngSize(png, 3, 3)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Decode(ImageLib::DecodePNG, c.bytes)) << c.name;
}

// A chunk the library reads whole, claiming 1.3 GB after a 33-byte head and holding nothing: each file is refused
// in moments and with no more memory than a small one needs, while a picture with a chunk that inflates beyond the
// file still decodes (the chunk is passed over).
TEST(ImagePng, ChunksClaimingMoreThanTheFileCostNothing)
{
    Platform::DebugOutputCapture quiet; // the decoders report every refusal
    const Bytes png = MakePng({.width = 2, .height = 2, .colourType = PNG_COLOR_TYPE_GRAY, .samples = {1, 2, 3, 4}});
    // Frames data as a PNG chunk: a big-endian length, the four type letters, the data, and a CRC
    // over type and data that skips the length bytes.
    const auto chunk = [](const char* type, const Bytes& data)
    {
        Bytes out;
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(data.size() >> shift));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + 4, static_cast<uInt>(out.size() - 4));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
        return out;
    };
    // The lowercase first letter of abCd marks an ancillary type that the standard does not
    // register.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "eXIf", "abCd"})
    {
        SCOPED_TRACE(type);
        Bytes hostile(png.begin(), png.begin() + 33); // signature and header
        // The big-endian length 0x4F000001 is 1325400065 bytes.
        for (uint8_t b : {0x4F, 0x00, 0x00, 0x01}) hostile.push_back(b);
        hostile.insert(hostile.end(), type, type + 4);
        // 33 bytes of signature and header, 4 of length and 4 of type.
        ASSERT_EQ(hostile.size(), 41u);
        uint64_t peakBefore = 0, nowBefore = 0, peakAfter = 0, nowAfter = 0;
        ASSERT_TRUE(Platform::GetProcessMemory(peakBefore, nowBefore));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Decode(ImageLib::DecodePNG, hostile));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(Platform::GetProcessMemory(peakAfter, nowAfter));
        // What the fuzz targets are held to; a refusal takes milliseconds, a gigabyte many seconds.
        EXPECT_LT(seconds, 5.0);
        // The peak only moves when the decode raises it. When it does, the new peak is measured
        // against memory in use before the call, so a buffer sized to the claim would fail by far.
        if (peakAfter > peakBefore)
        {
            EXPECT_LT(peakAfter - nowBefore, 64u * 1024) << "KB over what was held before";
        }
    }

    // Three megabytes of text in some three kilobytes.
    const Bytes text(3 << 20, 'a');
    Bytes packed(compressBound(static_cast<uLong>(text.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    ASSERT_EQ(compress2(packed.data(), &packedSize, text.data(), static_cast<uLong>(text.size()), 9), Z_OK);
    // zTXt data are a keyword, a zero separator and a compression-method byte of 0, followed by
    // the zlib stream.
    Bytes zText = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    zText.insert(zText.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    // The text chunk goes right after IHDR, ahead of the image data, so the decoder must pass over
    // it to reach the picture.
    Bytes withText(png.begin(), png.begin() + 33);
    const Bytes textChunk = chunk("zTXt", zText);
    withText.insert(withText.end(), textChunk.begin(), textChunk.end());
    withText.insert(withText.end(), png.begin() + 33, png.end());
    auto image = Decode(ImageLib::DecodePNG, withText);
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), Pixels(*Decode(ImageLib::DecodePNG, png)));
}

// ---- JPEG ----

TEST(ImageJpeg, ColourRoundTripIsWithinTolerance)
{
    const int w = 64, h = 48;
    const auto px = Gradient(w, h);
    Bytes jpeg;
    ASSERT_TRUE(ImageLib::EncodeJPEG(*MakeImage(w, h, px), jpeg));
    auto image = Decode(ImageLib::DecodeJPEG, jpeg);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->mWidth, w);
    ASSERT_EQ(image->mHeight, h);
    // Alpha is not stored: every pixel comes back opaque.
    EXPECT_LE(MaxChannelDifference(Pixels(*image), Opaque(px)), 10);
}

TEST(ImageJpeg, GreyFilesGiveEqualChannels)
{
    const int w = 40, h = 24;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    // Each sample is five times the column plus twice the row. The largest, at column 39 and row
    // 23, is 195 + 46 = 241, so nothing wraps past 255.
    for (int i = 0; i < w * h; ++i) grey[i] = static_cast<uint8_t>((i % w) * 5 + (i / w) * 2);
    auto image = Decode(ImageLib::DecodeJPEG, MakeJpeg(w, h, 1, JCS_GRAYSCALE, grey));
    ASSERT_TRUE(image);
    int worst = 0;
    for (int i = 0; i < w * h; ++i)
    {
        const uint32_t p = image->GetBits()[i];
        ASSERT_EQ(p >> 24, 0xFFu);
        // All three colour bytes must match and alpha must be 0xFF. The grey itself may be off by
        // up to 6 after lossy coding.
        ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
        ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
        worst = std::max(worst, std::abs(static_cast<int>(p & 0xFF) - grey[i]));
    }
    EXPECT_LE(worst, 6);
}

TEST(ImageJpeg, InkSeparationFilesAreRefused)
{
    const std::vector<uint8_t> cmyk(8 * 8 * 4, 0x40);
    const Bytes jpeg = MakeJpeg(8, 8, 4, JCS_CMYK, cmyk);
    // A file over 100 bytes shows the fixture wrote a real CMYK JPEG, so the refusal is of the
    // colour space and not of empty input.
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_FALSE(Decode(ImageLib::DecodeJPEG, jpeg));
}

// ---- JPEG 2000 ----

TEST(ImageJ2k, CodestreamsAndJp2FilesDecodeLosslessly)
{
    J2KCodecLoaded codec;
    const int w = 11, h = 7;
    const auto px = Gradient(w, h);
    // Takes one byte of each pixel as a plane, optionally scaled. With scale 16 a 12-bit plane
    // holds 0xAB0 for 0xAB, and the case expects 0xAB back.
    auto plane = [&](int shift, int scale = 1)
    {
        std::vector<int> v;
        for (uint32_t p : px) v.push_back(static_cast<int>((p >> shift) & 0xFF) * scale);
        return v;
    };
    std::vector<uint32_t> grey, rgb = Opaque(px);
    // The blue byte is copied into all three channels (times 0x010101), with opaque alpha.
    for (uint32_t p : px) grey.push_back(0xFF000000 | (p & 0xFF) * 0x010101);
    struct Case
    {
        const char* name;
        int precision;
        std::vector<std::vector<int>> planes;
        std::vector<uint32_t> expected;
    };
    // An alpha plane never reaches the result: both "grey and alpha" and "rgba" expect opaque
    // pixels. Each case is tried as a bare codestream and wrapped as JP2.
    const Case cases[] = {
        {"grey", 8, {plane(0)}, grey},
        {"grey 12 bits", 12, {plane(0, 16)}, grey},
        {"grey and alpha", 8, {plane(0), plane(24)}, grey},
        {"rgb", 8, {plane(16), plane(8), plane(0)}, rgb},
        {"rgba, alpha forced opaque", 8, {plane(16), plane(8), plane(0), plane(24)}, rgb},
    };
    for (const Case& c : cases)
        for (bool jp2 : {false, true})
        {
            const Bytes file = MakeJ2K(w, h, c.precision, c.planes, jp2);
            ASSERT_FALSE(file.empty()) << c.name;
            auto image = Decode(ImageLib::DecodeJ2K, file);
            ASSERT_TRUE(image) << c.name << (jp2 ? " jp2" : " j2k");
            EXPECT_EQ(image->mWidth, w);
            EXPECT_EQ(Pixels(*image), c.expected) << c.name << (jp2 ? " jp2" : " j2k");
        }
}

// Registered as the only entry of the module in the "version too old" case; loading must turn this
// value down.
int ReportOldVersion()
{
    return 0x110000;
}

TEST(ImageJ2k, MissingOrOldCodecLoadsNothingAndIsFreed)
{
    const Bytes file = MakeJ2K(4, 4, 8, {std::vector<int>(16, 99)}, false);
    // Registers the module so the scoped J2KCodecLoaded can load it; the block shows that decoding
    // works while it is loaded.
    ImageLib::RegisterJ2KCodecModule();
    {
        J2KCodecLoaded codec;
        ASSERT_TRUE(Decode(ImageLib::DecodeJ2K, file));
    }
    // When the scope ends, the destructor's FreeJ2KCodec must leave no load of the module
    // outstanding.
    EXPECT_EQ(Platform::ModuleLoadCount(ImageLib::kJ2KModuleName), 0);

    // Not loaded at all.
    EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, file));

    struct Case
    {
        const char* name;
        std::function<void()> breakIt;
        const char* report;
    };
    // Each case breaks the codec in one way before LoadJ2KCodec runs. A missing module must print
    // nothing; a missing decode entry or an old version must print one line.
    const Case cases[] = {
        {"module missing", [] { Platform::HideModule(ImageLib::kJ2KModuleName); }, ""},
        {"entry missing", [] { Platform::HideModuleEntry(ImageLib::kJ2KModuleName, ImageLib::kJ2KDecode); },
         "JPEG 2000: codec entry missing\n"},
        {"version too old",
         []
         {
             Platform::RegisterModule(ImageLib::kJ2KModuleName,
                                      {{ImageLib::kJ2KGetVersion, Platform::Entry<int()>(&ReportOldVersion)}});
         },
         "JPEG 2000: codec version too old\n"},
    };
    for (const Case& c : cases)
    {
        c.breakIt();
        ImageLib::LoadJ2KCodec();
        // The capture starts after LoadJ2KCodec, so the expected report must come from the decode
        // call itself.
        Platform::DebugOutputCapture output;
        EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, file)) << c.name;
        EXPECT_EQ(output.Text(), c.report) << c.name;
        // The unusable codec was given back.
        EXPECT_EQ(Platform::ModuleLoadCount(ImageLib::kJ2KModuleName), 0) << c.name;
        // Undoes the break as the J2KCodecLoaded destructor would, then loads a sound codec. This
        // shows that a failed load leaves nothing behind that blocks a later one.
        ImageLib::FreeJ2KCodec();
        Platform::RestoreHiddenModules();
        ImageLib::RegisterJ2KCodecModule();
        J2KCodecLoaded codec;
        EXPECT_TRUE(Decode(ImageLib::DecodeJ2K, file)) << c.name << ": restored";
    }
}

// A codestream of one grey plane whose single packet is empty (one byte): a flat picture of any size in 82 bytes.
Bytes FlatCodestream(uint32_t width, uint32_t height)
{
    // put16 and put32 write big-endian, as all codestream markers and fields are.
    Bytes out;
    const auto put16 = [&out](uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    };
    const auto put32 = [&](uint32_t v)
    {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    put16(0xFF4F);                      // start of codestream
    // The SIZ length 41 is made up of 2 length bytes, 2 capability bytes, eight four-byte sizes
    // and offsets (32), a 2-byte component count and 3 bytes for the one component.
    put16(0xFF51), put16(41), put16(0); // image and tile size
    for (uint32_t v : {width, height, 0u, 0u, width, height, 0u, 0u}) put32(v);
    // Precision is stored as bits minus one, so 7 means 8 bits unsigned; the two 1s mean no
    // subsampling.
    put16(1), out.push_back(7), out.push_back(1), out.push_back(1);                           // one 8-bit plane
    put16(0xFF52), put16(12), out.push_back(0), out.push_back(0), put16(1), out.push_back(0); // one layer
    for (uint8_t b : {0, 4, 4, 0, 1}) out.push_back(b);                // no decomposition, 64x64 blocks, reversible
    put16(0xFF5C), put16(4), out.push_back(0x40), out.push_back(0x40); // no quantisation
    // The tile-part length 15 is the 12-byte SOT segment, the 2-byte SOD marker and the one packet
    // byte. With SOC 2, SIZ 43, COD 14, QCD 6 and EOC 2, the whole stream is 82 bytes.
    put16(0xFF90), put16(10), put16(0), put32(15), out.push_back(0), out.push_back(1); // the one tile part
    put16(0xFF93), out.push_back(0);                                                   // its empty packet
    put16(0xFFD9);
    return out;
}

TEST(ImageJ2k, PicturesFarLargerThanTheirBytesAreRefused)
{
    Platform::DebugOutputCapture quiet; // the decoders report every refusal
    J2KCodecLoaded codec;
    const auto small = Decode(ImageLib::DecodeJ2K, FlatCodestream(16, 16));
    ASSERT_TRUE(small) << "the fixture is a sound file";
    // An empty packet leaves every coefficient zero, and the level shift for unsigned 8-bit
    // samples adds 128. The last of the 256 pixels is therefore 0x808080 with opaque alpha.
    EXPECT_EQ(small->GetBits()[255], 0xFF808080u);
    EXPECT_TRUE(Decode(ImageLib::DecodeJ2K, FlatCodestream(512, 512))) << "a quarter megapixel is always allowed";
    // Half a gigabyte and seconds to decode before the bound.
    EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, FlatCodestream(16384, 4096)));
    // A megapixel from the same 82 bytes is refused as well, though it is only four times the
    // quarter megapixel that is always allowed.
    EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, FlatCodestream(1024, 1024)));
}

TEST(ImageJ2k, ModuleEntriesReportSizesAndErrors)
{
    J2KCodecLoaded codec;
    // Loads the module directly, so its entry points can be called without DecodeJ2K in between.
    Platform::ModuleHandle module = Platform::LoadLibrary(ImageLib::kJ2KModuleName);
    ASSERT_TRUE(module);
    auto openFile =
        Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KOpenFileFn>>(module, ImageLib::kJ2KOpenFile);
    auto getInfo =
        Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KGetInfoFn>>(module, ImageLib::kJ2KGetInfo);
    auto dims = Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KGetResolutionDimensionsFn>>(
        module, ImageLib::kJ2KGetResolutionDimensions);
    auto decode = Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KDecodeFn>>(module, ImageLib::kJ2KDecode);
    auto lastError = Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KGetLastErrorFn>>(
        module, ImageLib::kJ2KGetLastError);
    auto errorText =
        Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KGetErrorStrFn>>(module, ImageLib::kJ2KGetErrorStr);
    auto close = Platform::GetProcAddress<std::remove_pointer_t<ImageLib::J2KCloseFn>>(module, ImageLib::kJ2KClose);
    ASSERT_TRUE(openFile && getInfo && dims && decode && lastError && errorText && close);

    // A random suffix keeps runs from sharing a folder; the entries take a path, so the file must
    // be on disk.
    const auto dir = std::filesystem::temp_directory_path() / ("zest_j2k_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "grey.jp2").string();
    const Bytes file = MakeJ2K(9, 5, 8, {std::vector<int>(45, 200)}, true);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());

    void* image = openFile(path.c_str());
    ASSERT_TRUE(image);
    int w = 0, h = 0, n = 0;
    EXPECT_EQ(getInfo(image, &w, &h, &n), ImageLib::J2K_OK);
    EXPECT_EQ(std::tie(w, h, n), std::make_tuple(9, 5, 1));
    // Resolution level 1 halves each side, rounding up: 9 becomes 5 and 5 becomes 3.
    EXPECT_EQ(dims(image, 1, &w, &h), ImageLib::J2K_OK);
    EXPECT_EQ(std::tie(w, h), std::make_tuple(5, 3));

    // Reduced decode, three bytes a pixel, into a buffer with padded rows.
    std::vector<unsigned char> pixels(4 * 16, 0);
    unsigned char* buffer = pixels.data();
    // A reduced row is 5 pixels times 3 bytes, 15 bytes, inside a pitch of 16, so byte 15 of each
    // row is padding. The third row ends at offset 2 times 16 plus 14, inside the 64 bytes.
    int size = static_cast<int>(pixels.size()), pitch = 16;
    EXPECT_EQ(decode(image, &buffer, &size, "rl=1,bpp=3", &pitch), ImageLib::J2K_OK);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[14], 200);
    EXPECT_EQ(pixels[15], 0); // padding untouched
    EXPECT_EQ(pixels[2 * 16 + 14], 200);

    size = 8; // too small for the picture
    EXPECT_EQ(decode(image, &buffer, &size, "bpp=4,rl=0", &pitch), ImageLib::J2K_ERROR_ARGUMENT);
    // The failure is also kept as the last error, and its text can be read through the
    // error-string entry.
    EXPECT_EQ(lastError(), ImageLib::J2K_ERROR_ARGUMENT);
    EXPECT_STREQ(errorText(lastError()), "Invalid argument");
    size = 64;
    // A bytes-per-pixel of 5 is refused even with the full 64-byte buffer.
    EXPECT_EQ(decode(image, &buffer, &size, "bpp=5", &pitch), ImageLib::J2K_ERROR_ARGUMENT);
    close(image);

    // Opening a file that does not exist returns null and records a read error.
    EXPECT_EQ(openFile((dir / "missing.jp2").string().c_str()), nullptr);
    EXPECT_EQ(lastError(), ImageLib::J2K_ERROR_READ);
    Platform::FreeLibrary(module);
    std::filesystem::remove_all(dir);
}

// ---- every format: bad input ----

struct FormatSample
{
    // One encoded picture per format, with its decoder. headerEnd marks the first offset at which
    // the header is whole: shorter cuts must be refused, and the pixel-data test cuts only beyond
    // it.
    const char* name;
    Decoder decode;
    Bytes bytes;
    size_t headerEnd; // cuts before this offset lose the header
};

// Returns the offset just past the first start-of-scan marker bytes 0xFF 0xDA, or 0 when there are
// none.
size_t StartOfScan(const Bytes& jpeg)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2;
    return 0;
}

std::vector<FormatSample> FormatSamples()
{
    const int w = 24, h = 16;
    const auto px = Gradient(w, h);
    std::vector<int> indices;
    // The low four bits of each pixel give indices 0 to 15, to match the 16-colour palette and
    // code size 4.
    for (uint32_t p : px) indices.push_back(static_cast<int>(p & 0x0F));
    Bytes png, jpeg;
    ImageLib::EncodePNG(*MakeImage(w, h, px), png);
    ImageLib::EncodeJPEG(*MakeImage(w, h, px), jpeg);
    std::vector<int> plane;
    for (uint32_t p : px) plane.push_back(static_cast<int>(p & 0xFF));
    const Bytes gif = MakeGif(w, h, indices, TestPalette(16), {.minCodeSize = 4});
    // The gif headerEnd is where its LZW data begin, counted back from the trailer. The JPEG 2000
    // samples are one grey plane as a codestream, and three equal planes wrapped as JP2.
    return {
        {"tga", ImageLib::DecodeTGA, MakeTga(w, h, px), 18},
        {"gif", ImageLib::DecodeGIF, gif, gif.size() - GifLzw(indices, 4).size() - 1},
        {"png", ImageLib::DecodePNG, png, 33},
        {"jpeg", ImageLib::DecodeJPEG, jpeg, StartOfScan(jpeg)},
        {"j2k", ImageLib::DecodeJ2K, MakeJ2K(w, h, 8, {plane}, false), 40},
        {"jp2", ImageLib::DecodeJ2K, MakeJ2K(w, h, 8, {plane, plane, plane}, true), 80},
    };
}

TEST(ImageDecoders, TruncatedHeadersAndGarbageGiveNull)
{
    Platform::DebugOutputCapture quiet; // the decoders report every refusal
    J2KCodecLoaded codec;
    std::mt19937 random(11);
    for (const FormatSample& f : FormatSamples())
    {
        // Each sample must decode whole before any cut is tried, so a refusal is due to the cut.
        ASSERT_GT(f.bytes.size(), f.headerEnd) << f.name;
        ASSERT_TRUE(Decode(f.decode, f.bytes)) << f.name;
        // Cuts keep 0, 1 or 5 bytes, half of the header, or all but its last byte.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, f.headerEnd / 2, f.headerEnd - 1})
            EXPECT_FALSE(Decode(f.decode, Bytes(f.bytes.begin(), f.bytes.begin() + static_cast<long>(cut))))
                << f.name << " cut at " << cut;
        for (int round = 0; round < 20; ++round)
        {
            // Random bytes, and random bytes behind the format's own first bytes.
            Bytes garbage(64 + random() % 512);
            for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
            EXPECT_FALSE(Decode(f.decode, garbage)) << f.name;
            // Puts the format's real first 12 bytes in front, so the decoder passes its signature
            // checks and reads random data. The buffer is at least 64 bytes, so the copy fits.
            std::copy(f.bytes.begin(), f.bytes.begin() + 12, garbage.begin());
            Decode(f.decode, garbage); // may decode something; must not crash
        }
    }
}

TEST(ImageDecoders, TruncatedPixelDataIsRefusedOrCutShort)
{
    Platform::DebugOutputCapture quiet; // the decoders report every refusal
    J2KCodecLoaded codec;
    for (const FormatSample& f : FormatSamples())
    {
        // Drops half of the bytes after headerEnd from the end. A 1000-byte file with headerEnd 40
        // loses 480 and keeps 520, so the header stays whole and the pixel data are cut.
        const Bytes cut(f.bytes.begin(), f.bytes.end() - static_cast<long>((f.bytes.size() - f.headerEnd) / 2));
        auto image = Decode(f.decode, cut);
        const std::string name = f.name;
        // TGA and PNG must refuse short pixel data outright; JPEG 2000 results are not checked.
        if (name == "tga" || name == "png")
        {
            EXPECT_FALSE(image) << name;
            continue;
        }
        // GIF keeps the rows it reached; JPEG ends at an inserted end marker; JPEG 2000 decodes what it has.
        if (name == "gif" || name == "jpeg")
        {
            ASSERT_TRUE(image) << name;
        }
        if (name == "gif")
        {
            EXPECT_EQ(image->GetBits()[24 * 16 - 1], 0u) << "the last pixel was never reached";
        }
    }
}

// ---- files: search order, alpha images, writers ----

class ImageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own randomly named folder under the temporary directory, which
        // TearDown removes with everything in it.
        mDir = std::filesystem::temp_directory_path() / ("zest_imagelib_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    void Write(const std::string& name, const Bytes& bytes) const
    {
        // Creates any subfolders in the name, such as "data.v2", before writing.
        std::filesystem::create_directories((mDir / name).parent_path());
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // A solid 4x4 file in the format of the name's extension.
    void WriteSolid(const std::string& name, uint32_t colour, int size = 4) const
    {
        const std::vector<uint32_t> px(static_cast<size_t>(size) * size, colour);
        // The extension is everything from the last dot and is compared exactly as written. A GIF
        // gets a two-entry palette whose entry 1 is the colour; JPEG 2000 gets three planes from
        // the red, green and blue bytes. Any other extension leaves bytes empty and fails the
        // assertion.
        const std::string ext = name.substr(name.rfind('.'));
        Bytes bytes;
        if (ext == ".tga") bytes = MakeTga(size, size, px);
        if (ext == ".png") ImageLib::EncodePNG(*MakeImage(size, size, px), bytes);
        if (ext == ".jpg") ImageLib::EncodeJPEG(*MakeImage(size, size, px), bytes);
        if (ext == ".gif")
            bytes = MakeGif(size, size, std::vector<int>(px.size(), 1), {0, colour & 0xFFFFFF}, {.minCodeSize = 2});
        if (ext == ".jp2" || ext == ".j2k")
        {
            std::vector<std::vector<int>> planes(3);
            for (int c = 0; c < 3; ++c) planes[c].assign(px.size(), static_cast<int>((colour >> (16 - 8 * c)) & 0xFF));
            bytes = MakeJ2K(size, size, 8, planes, ext == ".jp2");
        }
        ASSERT_FALSE(bytes.empty()) << name;
        Write(name, bytes);
    }

    std::filesystem::path mDir;
};

// The colour of the file that loaded, rounded so that a lossy file still names its source.
uint32_t LoadedColour(const std::unique_ptr<Image>& image)
{
    // 0 stands for "nothing loads" in the cases.
    if (!image) return 0;
    const uint32_t p = image->GetBits()[0];
    uint32_t rounded = p & 0xFF000000;
    // Each colour byte becomes 0xFF if it is 0x80 or more, and 0 otherwise; alpha is kept. A JPEG
    // pixel 0xFF03FD01 rounds to 0xFF00FF00.
    for (int s = 0; s < 24; s += 8) rounded |= (((p >> s) & 0xFF) >= 0x80 ? 0xFFu : 0u) << s;
    return rounded;
}

TEST_F(ImageFiles, ExtensionChoosesTheLoaderAndNoExtensionSearchesInOrder)
{
    J2KCodecLoaded codec;
    // Each format has its own colour, so the colour that loads names the file that was chosen.
    const uint32_t tga = 0xFFFF0000, jpg = 0xFF00FF00, png = 0xFF0000FF, gif = 0xFFFFFF00, j2k = 0xFF00FFFF,
                   jp2 = 0xFFFF00FF;
    WriteSolid("all/pic.tga", tga);
    WriteSolid("all/pic.jpg", jpg);
    WriteSolid("all/pic.png", png);
    WriteSolid("all/pic.gif", gif);
    WriteSolid("all/pic.j2k", j2k);
    WriteSolid("all/pic.jp2", jp2);
    WriteSolid("late/pic.png", png);
    WriteSolid("late/pic.gif", gif);
    WriteSolid("late/pic.jp2", jp2);
    WriteSolid("pizza.png", png);
    WriteSolid("data.v2/pizza.png", png);
    WriteSolid("only/pic.jp2", jp2);
    struct Case
    {
        std::string name;
        uint32_t expected; // 0: nothing loads
    };
    // With no extension, "all/pic" gets the TGA though every format is present, and "late/pic"
    // gets the PNG ahead of the GIF and the JP2. An extension matches in any case and is never
    // swapped for another, so "pizza.tga" and "all/pic.bmp" load nothing. The dot in "data.v2" is
    // not taken as an extension, and a backslash also separates folders.
    const Case cases[] = {
        {"all/pic", tga},        {"all/pic.jpg", jpg}, {"all/pic.PNG", png}, {"all/pic.Gif", gif},
        {"all/pic.j2k", j2k},    {"all/pic.jp2", jp2}, {"all/pic.bmp", 0},   {"late/pic", png},
        {"pizza", png},          {"pizza.PNG", png},   {"pizza.tga", 0},     {"data.v2/pizza", png},
        {"data.v2\\pizza", png}, {"only/pic", jp2},    {"missing", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadedColour(ImageLib::GetImage(Path(c.name), false)), c.expected) << c.name;
}

TEST_F(ImageFiles, AlphaImagesAreMergedOnlyWhenTheSizesMatch)
{
    const uint32_t colour = 0xFF336699;
    WriteSolid("front/pic.png", colour);
    WriteSolid("front/_pic.gif", 0xFF000040); // blue byte 0x40 becomes the alpha
    WriteSolid("back/pic.tga", colour);
    WriteSolid("back/pic_.png", 0xFF0000C0);
    WriteSolid("both/pic.png", colour);
    WriteSolid("both/_pic.png", 0xFF000011);
    WriteSolid("both/pic_.png", 0xFF000022);
    WriteSolid("other/pic.png", colour);
    WriteSolid("other/_pic.png", 0xFF000040, 5);
    WriteSolid("alone/_pic.png", 0xFF123480);
    struct Case
    {
        const char* name;
        uint32_t expected;
    };
    // An alpha file named with an underscore in front or behind gives alpha from its blue byte,
    // and when both exist the front one wins (0x11). The 5x5 alpha in "other" does not match the
    // 4x4 picture and is left out. An alpha file alone gives the default colour, white here, under
    // that alpha.
    const Case cases[] = {
        {"front/pic", 0x40336699},
        {"back/pic", 0xC0336699},
        {"both/pic", 0x11336699},
        {"other/pic", colour},
        {"alone/pic", 0x80FFFFFF},
        // With an extension the alpha image must have the same one: front/_pic.png does not exist.
        {"front/pic.png", colour},
    };
    for (const Case& c : cases)
    {
        auto image = ImageLib::GetImage(Path(c.name), true);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->mWidth, 4) << c.name;
        EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(16, c.expected)) << c.name;
    }
    // Without the alpha flag, the alpha file is not merged.
    EXPECT_EQ(ImageLib::GetImage(Path("front/pic"), false)->GetBits()[0], colour);
    // The third argument is the colour placed under an alpha image that has no picture of its own.
    EXPECT_EQ(ImageLib::GetImage(Path("alone/pic"), true, 0x00ABCDEF)->GetBits()[0], 0x80ABCDEFu);
    // Without the alpha flag, a lone alpha file loads nothing.
    EXPECT_FALSE(ImageLib::GetImage(Path("alone/pic"), false));
}

// Pictures decoded ahead are what GetImage gives (alpha merged, in the colour asked for); each is taken once, without
// reading its files again, and what is not taken is forgotten.
TEST_F(ImageFiles, PicturesDecodedAheadAreTakenOnceAndWhatIsLeftIsForgotten)
{
    if (Platform::UsableCores() < 2) GTEST_SKIP() << "one processor: nothing is decoded ahead";
    WriteSolid("front/pic.png", 0xFF336699);
    WriteSolid("front/_pic.gif", 0xFF000040);
    WriteSolid("alone/_pic.png", 0xFF123480);
    WriteSolid("plain/pic.png", 0xFF102030);
    WriteSolid("left/pic.png", 0xFF405060);
    // Each entry pairs a path with the colour for a lone alpha image, as GetImage takes them.
    ImageLib::DecodeAhead({{Path("front/pic"), 0xFFFFFF},
                           {Path("alone/pic"), 0xABCDEF},
                           {Path("plain/pic"), 0xFFFFFF},
                           {Path("missing/pic"), 0xFFFFFF},
                           {Path("left/pic"), 0xFFFFFF}});
    // Waits up to 1000 times 5 ms, five seconds, for all five to be held. "missing/pic" counts
    // too, so a path that loads nothing is held as a result.
    for (int i = 0; i < 1000 && ImageLib::DecodedAheadHeld() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(ImageLib::DecodedAheadHeld(), 5u);
    // With these files gone, the first three can only come from what was decoded ahead.
    for (const char* folder : {"front", "alone", "plain"}) std::filesystem::remove_all(mDir / folder);

    struct Case
    {
        const char* name;
        uint32_t colour;
        uint32_t expected; // 0: nothing
    };
    const Case cases[] = {{"front/pic", 0xFFFFFF, 0x40336699},
                          {"alone/pic", 0xABCDEF, 0x80ABCDEF},
                          {"plain/pic", 0xFFFFFF, 0xFF102030},
                          {"missing/pic", 0xFFFFFF, 0}};
    for (const Case& c : cases)
    {
        auto image = ImageLib::GetImage(Path(c.name), true, c.colour);
        if (!c.expected)
        {
            EXPECT_FALSE(image) << c.name;
            continue;
        }
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(16, c.expected)) << c.name;
    }
    // Taken once: its files are gone, so nothing loads now.
    EXPECT_FALSE(ImageLib::GetImage(Path("plain/pic"), true, 0xFFFFFF));
    // The four entries taken, "missing/pic" among them, are gone; only "left/pic" remains.
    EXPECT_EQ(ImageLib::DecodedAheadHeld(), 1u);
    ImageLib::ForgetDecodedAhead();
    EXPECT_EQ(ImageLib::DecodedAheadHeld(), 0u);
    // After forgetting, "left/pic" still loads, now read from its file.
    auto left = ImageLib::GetImage(Path("left/pic"), true, 0xFFFFFF);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->GetBits()[0], 0xFF405060u);
}

// A taker whose picture a helper is still decoding does not sit idle: it decodes the pictures queued after it that
// nobody has started on. Every helper is held before its first picture; the pictures after theirs can then only be
// decoded by the taker waiting for the first.
struct HeldHelpers
{
    // lock guards entered and held, which the helper threads and the test share. entered counts
    // callers of Watch, and held keeps them waiting until the test clears it.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline int entered = 0;
    static inline bool held = true;
    // Ignores its argument, counts the caller, wakes the waiting test, then blocks until held is
    // cleared.
    static void Watch(const std::string&)
    {
        std::unique_lock<std::mutex> guard(lock);
        ++entered;
        changed.notify_all();
        changed.wait(guard, [] { return !held; });
    }
};

TEST_F(ImageFiles, ATakerWaitingForAHelperDecodesThePicturesNobodyStartedOn)
{
    // One picture per helper, plus three more that only the waiting taker can decode while the
    // helpers are held.
    const int helpers = ImageLib::DecodeAheadHelpers();
    if (helpers < 1) GTEST_SKIP() << "one processor: nothing is decoded ahead";
    const int after = 3;
    std::vector<std::pair<std::string, uint32_t>> queued;
    for (int i = 0; i < helpers + after; ++i)
    {
        const std::string name = "pic" + std::to_string(i) + ".png";
        // Picture i is solid with blue byte i, so each result shows which file it came from.
        WriteSolid(name, 0xFF000000u | uint32_t(i));
        queued.emplace_back(Path(name), 0xFFFFFF);
    }
    ImageLib::SetDecodeAheadWatch(&HeldHelpers::Watch);
    ImageLib::DecodeAhead(queued);
    {
        std::unique_lock<std::mutex> guard(HeldHelpers::lock);
        // Proceeds only once every helper is blocked in the watch on its first picture.
        HeldHelpers::changed.wait(guard, [&] { return HeldHelpers::entered == helpers; });
    }
    std::unique_ptr<ImageLib::Image> first;
    // Runs on its own thread because it waits for a helper that stays blocked until the test
    // releases it.
    std::thread taker([&] { first = ImageLib::GetImage(queued[0].first, true, 0xFFFFFF); });
    // Polls up to ten seconds for the three later pictures to be held. The count is read before
    // the release, so it covers only what the taker decoded.
    for (int i = 0; i < 2000 && ImageLib::DecodedAheadHeld() < size_t(after); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const size_t decodedWhileHeld = ImageLib::DecodedAheadHeld();
    {
        std::lock_guard<std::mutex> guard(HeldHelpers::lock);
        // Clearing held under the lock and then notifying lets the helpers leave the watch and
        // finish.
        HeldHelpers::held = false;
    }
    HeldHelpers::changed.notify_all();
    taker.join();
    // Removes the watch so that later decoding ahead is not held.
    ImageLib::SetDecodeAheadWatch(nullptr);
    EXPECT_EQ(decodedWhileHeld, size_t(after));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetBits()[0], 0xFF000000u);
    // Every remaining picture is taken from what was decoded ahead, leaving nothing held.
    for (int i = 1; i < helpers + after; ++i)
    {
        auto image = ImageLib::GetImage(queued[size_t(i)].first, true, 0xFFFFFF);
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->GetBits()[0], 0xFF000000u | uint32_t(i)) << i;
    }
    EXPECT_EQ(ImageLib::DecodedAheadHeld(), 0u);
}

TEST_F(ImageFiles, WritersRoundTripThroughTheLoaders)
{
    const int w = 37, h = 21;
    const auto px = Gradient(w, h);
    auto image = MakeImage(w, h, px);
    // The 37 by 21 gradient has odd sizes and varied alpha. PNG must give it back exactly, and
    // JPEG must be opaque and within 12 per channel.
    ASSERT_TRUE(ImageLib::WritePNGImage(Path("shot.png"), *image));
    ASSERT_TRUE(ImageLib::WriteJPEGImage(Path("shot.jpg"), *image));

    auto png = ImageLib::LoadPNGImage(Path("shot.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(Pixels(*png), px);
    auto jpg = ImageLib::LoadJPEGImage(Path("shot.jpg"));
    ASSERT_TRUE(jpg);
    EXPECT_LE(MaxChannelDifference(Pixels(*jpg), Opaque(px)), 12);

    // Overwriting keeps a whole file; a folder that does not exist is a failure.
    ASSERT_TRUE(ImageLib::WritePNGImage(Path("shot.png"), *MakeImage(2, 1, {1, 2})));
    EXPECT_EQ(ImageLib::LoadPNGImage(Path("shot.png"))->mWidth, 2);
    EXPECT_FALSE(ImageLib::WritePNGImage(Path("no/such/folder/shot.png"), *image));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(Path("no/such/folder/shot.jpg"), *image));
    // A default-constructed Image is refused too.
    EXPECT_FALSE(ImageLib::WritePNGImage(Path("empty.png"), Image{}));
}

} // namespace
