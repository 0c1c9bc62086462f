// Reading font descriptors: the command words, their arguments, the glyph images and the legacy widths file.
#include "graphics/FontData.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "base/Common.h"
#include "data/ImageLib.h"
#include "data/PakInterface.h"
#include "graphics/MemoryImage.h"

namespace Zest
{

// Starts every character code mapped to itself; CharMap commands later overwrite single entries of
// this table.
FontData::FontData()
{
    for (int i = 0; i < 256; ++i) mCharMap[i] = static_cast<uint8_t>(i);
}

FontData::~FontData() = default;

void FontData::Release()
{
    // The count starts at 0, so an object that was never AddRef'd is deleted by its first Release;
    // any code that still holds it must not touch it afterwards.
    if (--mRefCount <= 0) delete this;
}

bool FontData::Load(ImageHost* host, const std::string& fileName)
{
    mHost = host;
    mSourceFile = fileName;
    // LoadImage resolves the image paths named in the descriptor against this directory.
    mBaseDir = GetFileDir(fileName);
    mFontLayerList.clear();
    // Clearing the list would leave this pointer dangling, and a null here makes layer commands
    // that come before any Layer command fail through CurrentLayer.
    mCurrentLayer = nullptr;
    bool ok = LoadDescriptor(fileName);
    // A message from the parser or a command handler is kept; this generic one only fills in when
    // nothing more precise was reported.
    if (!ok && mError.empty()) mError = "Unable to open " + fileName;
    mInitialized = false;
    // A descriptor that parses but never gives any layer an Image still counts as a failed load.
    if (ok)
        for (const auto& layer : mFontLayerList)
            if (layer.mImage) mInitialized = true;
    return mInitialized;
}

bool FontData::LoadText(ImageHost* host, const std::string& text, const std::string& baseDir)
{
    mHost = host;
    mSourceFile.clear();
    mBaseDir = baseDir;
    mFontLayerList.clear();
    mCurrentLayer = nullptr;
    // Unlike Load, a failure here adds no fallback message, so mError holds only what the parser
    // or a command reported.
    bool ok = LoadDescriptorText(text);
    mInitialized = false;
    if (ok)
        for (const auto& layer : mFontLayerList)
            if (layer.mImage) mInitialized = true;
    return mInitialized;
}

bool FontData::LoadLegacy(ImageHost* host, Image* image, const std::string& widthsFile)
{
    mHost = host;
    mSourceFile = widthsFile;
    mFontLayerList.clear();
    mInitialized = false;
    // A null image fails without setting any error text.
    if (image == nullptr) return false;

    PakFile owned = PakOpenFile(widthsFile, "r");
    if (!owned) return Error("Unable to open " + widthsFile);
    PackFileHandle* file = owned.get();
    std::vector<int> numbers;
    std::string token;
    bool bad = false;
    // Turns the collected characters into one number; a token that does not parse marks the file
    // bad, but reading carries on to the end.
    auto flush = [&]()
    {
        if (token.empty()) return;
        int value = 0;
        if (ParseInt(token, value))
            numbers.push_back(value);
        else
            bad = true;
        token.clear();
    };
    // Whitespace and commas both separate numbers, so "65, 5,7" and "65 5 7" read the same; a
    // token longer than 32 characters marks the file bad.
    for (int c = PakGetC(file); c >= 0; c = PakGetC(file))
    {
        if (std::isspace(c) || c == ',')
            flush();
        else if (token.size() < 32)
            token += static_cast<char>(c);
        else
            bad = true;
    }
    flush();
    // The file is closed before validation, so every error return below leaves no handle open.
    owned.reset();
    // The first number is the code of the first character (0..255), and the widths after it must
    // fit the codes from there to 255. For example, a start of 250 allows at most six widths, for
    // codes 250..255.
    if (bad || numbers.empty() || numbers[0] < 0 || numbers[0] > 255 || numbers.size() - 1 > 256 - size_t(numbers[0]))
        return Error("Invalid widths file " + widthsFile);

    FontLayer& layer = mFontLayerList.emplace_back();
    layer.mLayerName = "Main";
    // The image belongs to the caller (the resource record), so the layer only refers to it.
    layer.mImage = std::shared_ptr<Image>(image, [](Image*) {});
    int x = 0;
    int first = numbers[0];
    // Widths are cut left to right from the strip. With a start of 65 and widths 5 and 7, 'A' gets
    // (0,0,5,h), 'B' gets (5,0,7,h) and x ends at 12. The sum is checked in 64 bits so a huge
    // width cannot wrap past the image width.
    for (size_t i = 1; i < numbers.size(); ++i)
    {
        int w = numbers[i];
        // An error here leaves the partly filled layer in the list, with mInitialized still false.
        if (w < 0 || int64_t(x) + w > image->GetWidth()) return Error("Invalid widths file " + widthsFile);
        CharData& cd = layer.mCharData[size_t(first) + i - 1];
        cd.mImageRect = Rect(x, 0, w, image->GetHeight());
        cd.mWidth = w;
        x += w;
    }
    // A strip font has one line height: its ascent, height and tallest glyph are all the full
    // image height.
    layer.mAscent = image->GetHeight();
    layer.mHeight = image->GetHeight();
    layer.mDefaultHeight = image->GetHeight();
    mInitialized = true;
    return true;
}

std::string FontData::LookupDefinition(const std::string& name)
{
    DataElement* define = FindDefine(name);
    if (define == nullptr) return std::string();
    // A list definition is rendered back to its written text; a single value has its quotes
    // removed.
    if (define->mIsList) return DataElementToString(define);
    return Unquote(static_cast<SingleDataElement*>(define)->mString);
}

bool FontData::Error(const std::string& message)
{
    if (mCurrentLineNum > 0) return DescParser::Error(FormatString("Line %d: %s", mCurrentLineNum, message.c_str()));
    return DescParser::Error(message);
}

FontLayer* FontData::CurrentLayer(const std::string& command)
{
    // Reports the error and returns null; each caller turns the null into a false return.
    if (mCurrentLayer == nullptr) Error(command + " needs a Layer first");
    return mCurrentLayer;
}

bool FontData::GetInt(const DataElement* element, int& out)
{
    std::string text;
    // DataToString resolves the element to text first; a failure in that step and a non-numeric
    // result both produce the same message.
    if (!DataToString(element, &text) || !ParseInt(text, out))
        return Error("Invalid number: " + DataElementToString(element));
    return true;
}

bool FontData::GetString(const DataElement* element, std::string& out)
{
    if (!DataToString(element, &out)) return Error("Invalid text: " + DataElementToString(element));
    return true;
}

bool FontData::GetInts(const DataElement* element, std::vector<int>& out, size_t count)
{
    std::vector<std::string> strings;
    // The element must hold exactly count items, so Glyphs rejects three or five numbers for a
    // character.
    if (!DataToStringVector(element, &strings) || strings.size() != count)
        return Error(FormatString("Expected %d numbers: ", int(count)) + DataElementToString(element));
    out.clear();
    for (const auto& s : strings)
    {
        int value = 0;
        if (!ParseInt(s, value)) return Error("Invalid number: " + s);
        out.push_back(value);
    }
    return true;
}

bool FontData::GetCharCode(const DataElement* element, int& out)
{
    // Items of a dereferenced list are final: a one-letter character must not be taken for a definition's name.
    if (element->mIsList) return Error("Invalid character: " + DataElementToString(element));
    const std::string& text = static_cast<const SingleDataElement*>(element)->mString;
    int value = 0;
    // Numbers are tried first, so "7" means code 7 and not the digit character. "A" gives 65,
    // while "300" fails both as a number in range and as a single character.
    if (ParseInt(text, value) && value >= 0 && value <= 255)
        out = value;
    else if (text.size() == 1)
        out = static_cast<unsigned char>(text[0]);
    else
        return Error("Invalid character: " + text);
    return true;
}

// Handles commands of the form `Command "chars" (values)`: one value per character, where each
// value is a single number or a list of valueCount numbers, and apply stores it into that
// character's data on the current layer.
bool FontData::PerCharLists(const ListDataElement& params, const std::string& command, size_t valueCount,
                            const std::function<void(CharData&, const std::vector<int>&)>& apply)
{
    FontLayer* layer = CurrentLayer(command);
    if (layer == nullptr) return false;
    if (params.mElementVector.size() != 3) return Error("Wrong number of arguments: " + command);
    std::string chars;
    if (!GetString(params.mElementVector[1].get(), chars)) return false;
    ListDataElement values;
    if (!DataToList(params.mElementVector[2].get(), &values))
        return mError.empty() ? Error(command + " needs a list of values") : false;
    if (values.mElementVector.size() != chars.size())
        return Error(FormatString("%s: %d characters but %d values", command.c_str(), int(chars.size()),
                                  int(values.mElementVector.size())));
    std::vector<int> numbers;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const DataElement* item = values.mElementVector[i].get();
        if (valueCount == 1)
        {
            int value = 0;
            // A list where one number is expected is reported here; when GetInt fails it has
            // already set its own message.
            if (item->mIsList || !GetInt(item, value))
                return item->mIsList ? Error("Invalid number: " + DataElementToString(item)) : false;
            numbers.assign(1, value);
        }
        else if (!GetInts(item, numbers, valueCount))
        {
            return false;
        }
        // The character is indexed as unsigned char, so bytes 128..255 land on slots 128..255
        // rather than going negative.
        apply(layer->mCharData[static_cast<unsigned char>(chars[i])], numbers);
    }
    return true;
}

bool FontData::LoadImage(FontLayer* layer, const std::string& path)
{
    // Relative paths are resolved against the descriptor's directory; text loaded without a base
    // directory uses the path as given.
    std::string full = mBaseDir.empty() ? path : ResolveRelativePath(path, mBaseDir);
    // Layers drawn from the same picture (a rim under the main glyphs) share one decoded copy: drawing only reads it.
    for (const FontLayer& other : mFontLayerList)
        if (&other != layer && other.mImage && other.mImage->mFilePath == full)
        {
            layer->mImage = other.mImage;
            return true;
        }
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(full);
    // If the resolved path fails, the path exactly as written is tried before the load is reported
    // as failed.
    if (!decoded && full != path) decoded = ImageLib::GetImage(path);
    if (!decoded) return Error("Failed to load image: " + path);
    auto image = std::make_shared<MemoryImage>(mHost);
    image->TakeBits(*decoded);
    // Glyph pictures are one colour in its levels of coverage, so they fit a palette exactly: a byte a pixel
    // instead of the four of the bits and the four of the display copy a first drawing would add. A picture of more
    // colours is left as it is.
    image->ConvertToPalette();
    image->mFilePath = full;
    layer->mImage = std::move(image);
    return true;
}

bool FontData::HandleCommand(const ListDataElement& params)
{
    const auto& args = params.mElementVector;
    // args[0] is always the command word; command keeps the spelling as written for messages,
    // while word is upper-cased so matching ignores case.
    const std::string command = static_cast<const SingleDataElement&>(*args[0]).mString;
    const std::string word = StringToUpper(command);
    const size_t argc = args.size() - 1;
    auto wrongCount = [&]() { return Error("Wrong number of arguments: " + command); };

    if (word == "DEFINE")
    {
        // DEFINE stores its value under the upper-cased name. A list is dereferenced now, and a
        // single word naming an existing definition copies that definition's current value, so
        // redefining the source later does not change this one.
        if (argc != 2 || args[1]->mIsList) return wrongCount();
        const std::string& name = static_cast<const SingleDataElement&>(*args[1]).mString;
        const DataElement* value = args[2].get();
        std::unique_ptr<DataElement> stored;
        if (value->mIsList)
        {
            auto list = std::make_unique<ListDataElement>();
            if (!DereferenceList(static_cast<const ListDataElement&>(*value), list.get())) return false;
            stored = std::move(list);
        }
        else if (DataElement* other = FindDefine(static_cast<const SingleDataElement&>(*value).mString))
        {
            stored = other->Duplicate();
        }
        else
        {
            stored = value->Duplicate();
        }
        mDefineMap[StringToUpper(name)] = std::move(stored);
        return true;
    }
    if (word == "DEFAULTPOINTSIZE") return argc == 1 ? GetInt(args[1].get(), mDefaultPointSize) : wrongCount();
    if (word == "CHARMAP")
    {
        // Each argument is a (from to) pair; later pairs for the same code overwrite earlier ones.
        // The map applies to the whole font, not to the current layer.
        for (size_t i = 1; i < args.size(); ++i)
        {
            ListDataElement pair;
            if (!DataToList(args[i].get(), &pair) || pair.mElementVector.size() != 2)
                return mError.empty() ? Error("CharMap needs (from to) pairs") : false;
            int from = 0, to = 0;
            if (!GetCharCode(pair.mElementVector[0].get(), from) || !GetCharCode(pair.mElementVector[1].get(), to))
                return false;
            mCharMap[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
        }
        return true;
    }
    if (word == "LAYER")
    {
        if (argc != 1) return wrongCount();
        // Because the list never moves its elements, mCurrentLayer stays valid across later
        // emplace_back calls. If reading the name fails, the unnamed layer stays in the list.
        FontLayer& layer = mFontLayerList.emplace_back();
        if (!GetString(args[1].get(), layer.mLayerName)) return false;
        mCurrentLayer = &layer;
        return true;
    }
    if (word == "GLYPHS")
        return PerCharLists(params, command, 4,
                            [this](CharData& cd, const std::vector<int>& v)
                            {
                                cd.mImageRect = Rect(v[0], v[1], v[2], v[3]);
                                // PerCharLists has already checked that mCurrentLayer is not null
                                // before this runs; mDefaultHeight keeps the largest glyph height
                                // seen.
                                if (v[3] > mCurrentLayer->mDefaultHeight) mCurrentLayer->mDefaultHeight = v[3];
                            });
    if (word == "ADVANCES")
        return PerCharLists(params, command, 1, [](CharData& cd, const std::vector<int>& v) { cd.mWidth = v[0]; });
    if (word == "OFFSETS")
        return PerCharLists(params, command, 2,
                            [](CharData& cd, const std::vector<int>& v) { cd.mOffset = Point(v[0], v[1]); });
    if (word == "ORDERS")
        return PerCharLists(params, command, 1, [](CharData& cd, const std::vector<int>& v) { cd.mOrder = v[0]; });

    // Everything below sets a field of the current layer.
    static const char* const kLayerWords[] = {"IMAGE",     "KERN",    "METRICS", "POINTSIZE", "POINTRANGE",
                                              "SPACING",   "OFFSET",  "TINT",    "TONE",      "MODE",
                                              "BASEORDER", "REQUIRE", "EXCLUDE"};
    // Unknown words are rejected before the layer check, so a misspelled command reports "Unknown
    // command" rather than "needs a Layer".
    if (std::find(std::begin(kLayerWords), std::end(kLayerWords), word) == std::end(kLayerWords))
        return Error("Unknown command: " + command);
    FontLayer* layer = CurrentLayer(command);
    if (layer == nullptr) return false;
    // Requires exactly one argument per field and fills the fields in order; if a later argument
    // fails, the fields before it keep their new values.
    auto ints = [&](std::initializer_list<int*> fields)
    {
        if (argc != fields.size()) return wrongCount();
        size_t i = 1;
        for (int* field : fields)
            if (!GetInt(args[i++].get(), *field)) return false;
        return true;
    };
    if (word == "IMAGE")
    {
        std::string path;
        return argc == 1 ? GetString(args[1].get(), path) && LoadImage(layer, path) : wrongCount();
    }
    if (word == "KERN")
    {
        // Arguments come in pairs of a two-character string and an offset. For example, `Kern "AV"
        // -2` stores -2 in 'A''s row at 'V'. Values must fit in int8_t.
        if (argc == 0 || argc % 2 != 0) return wrongCount();
        for (size_t i = 1; i < args.size(); i += 2)
        {
            std::string pair;
            int value = 0;
            if (!GetString(args[i].get(), pair) || !GetInt(args[i + 1].get(), value)) return false;
            if (pair.size() != 2) return Error("Kern needs two characters: " + pair);
            if (value < -128 || value > 127) return Error(FormatString("Kerning out of range: %d", value));
            layer->mCharData[static_cast<unsigned char>(pair[0])].mKerningOffsets.Set(
                static_cast<unsigned char>(pair[1]), static_cast<int8_t>(value));
        }
        return true;
    }
    if (word == "METRICS")
        return ints({&layer->mAscent, &layer->mAscentPadding, &layer->mHeight, &layer->mLineSpacingOffset});
    if (word == "POINTSIZE") return ints({&layer->mPointSize});
    if (word == "POINTRANGE") return ints({&layer->mMinPointSize, &layer->mMaxPointSize});
    if (word == "SPACING") return ints({&layer->mSpacing});
    if (word == "OFFSET") return ints({&layer->mOffsetX, &layer->mOffsetY});
    if (word == "TINT")
        return ints(
            {&layer->mColorMult.mRed, &layer->mColorMult.mGreen, &layer->mColorMult.mBlue, &layer->mColorMult.mAlpha});
    if (word == "TONE")
        return ints(
            {&layer->mColorAdd.mRed, &layer->mColorAdd.mGreen, &layer->mColorAdd.mBlue, &layer->mColorAdd.mAlpha});
    if (word == "MODE") return ints({&layer->mDrawMode});
    if (word == "BASEORDER") return ints({&layer->mBaseOrder});
    if (word == "REQUIRE" || word == "EXCLUDE")
    {
        // Tags are upper-cased and appended, so repeated Require or Exclude commands add to the
        // list rather than replacing it.
        auto& tags = word == "REQUIRE" ? layer->mRequiredTags : layer->mExcludedTags;
        for (size_t i = 1; i < args.size(); ++i)
        {
            std::string tag;
            if (!GetString(args[i].get(), tag)) return false;
            tags.push_back(StringToUpper(tag));
        }
        return true;
    }
    return Error("Unknown command: " + command);
}

} // namespace Zest
