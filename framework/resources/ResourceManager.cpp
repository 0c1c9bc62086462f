// The resource manifest parser, the group loader and the lookups of Zest::ResourceManager.
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>

#include "base/Common.h"
#include "data/ImageLib.h"
#include "data/PakInterface.h"
#include "data/XMLParser.h"
#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageHost.h"
#include "graphics/SysFont.h"
#include "platform/Threads.h"
#include "resources/ResourceApp.h"
#include "sound/SoundServices.h"

namespace Zest
{

namespace
{

// atoi's reading (leading blanks, a sign, digits up to the first other character, 0 when there are none) without
// its undefined overflow: out-of-range values are clamped to lo..hi.
int ReadInt(const std::string& text, int lo, int hi)
{
    // strtoll skips leading blanks, takes one sign and reads decimal digits up to the first other
    // character, so "  -12abc" gives -12; end marks where reading stopped.
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // When no digit was read, end stays at begin and the value is forced to 0, so "abc" and ""
    // both read as 0.
    if (end == begin) value = 0;
    // An out-of-range value comes back from strtoll as LLONG_MAX or LLONG_MIN, and clamping in
    // long long before the cast keeps the result inside lo..hi; "99999999999999999999" with hi 100
    // gives 100.
    return static_cast<int>(std::clamp<long long>(value, lo, hi));
}

// "%x": blanks, an optional "0x", hex digits; 0 when there are none. Wider values keep their low 32 bits, as the
// manifest's colours are 24-bit.
uint32_t ReadHex(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // Base 16 lets strtoull take an optional "0x" after the blanks, so "0xff8000" and "ff8000"
    // both give 0xFF8000.
    unsigned long long value = std::strtoull(begin, &end, 16);
    if (end == begin) return 0;
    // The cast keeps only the low 32 bits: "1FF000000" gives 0xFF000000.
    return static_cast<uint32_t>(value);
}

// A list such as "10,20,30": the number at the start and just after every ','.
std::vector<int> ReadIntList(const std::string& text, int lo, int hi)
{
    std::vector<int> values;
    size_t pos = 0;
    // Entries past kMaxListLength are dropped, so the vector's size has a fixed bound whatever the
    // attribute holds.
    while (values.size() < size_t(ResourceManager::kMaxListLength))
    {
        // Each entry is read from at most 24 characters at its start, and the number stops at the
        // comma. For "10,20,30", pos goes 0, 3, 6 and gives 10, 20, 30. An empty entry reads as 0,
        // so "1,,2" gives 1, 0, 2 and "1," gives 1, 0.
        values.push_back(ReadInt(text.substr(pos, 24), lo, hi));
        // The search starts at the current entry's first character and moves pos onto that entry's
        // comma; the increment then steps past it.
        pos = text.find(',', pos);
        if (pos == std::string::npos) break;
        ++pos;
    }
    return values;
}

// This tests presence only, so a flag such as nopal="" counts as given whatever its value.
bool Has(const XMLElement& element, const char* name)
{
    return element.mAttributes.find(name) != element.mAttributes.end();
}

// The attribute's value, or null when it is not given.
const std::string* Find(const XMLElement& element, const char* name)
{
    // The pointer refers into the element's attribute map and stays valid only while that element
    // is left unchanged.
    auto it = element.mAttributes.find(name);
    return it == element.mAttributes.end() ? nullptr : &it->second;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // If text is shorter than prefix, compare looks at the shorter part, which cannot equal
    // prefix, so the result is false.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// ---- SharedImageRef ----

SharedImageRef::SharedImageRef(SharedImageRef&& other) noexcept : mApp(other.mApp), mImage(other.mImage)
{
    // The moved-from reference is emptied, so a later Release on it does nothing and the image is
    // released at most once.
    other.mApp = nullptr;
    other.mImage = nullptr;
}

SharedImageRef& SharedImageRef::operator=(SharedImageRef&& other) noexcept
{
    // Without the self-move check, Release would drop the image first and then copy back the nulls
    // it left.
    if (this != &other)
    {
        // The share held now is given back before the other's is taken, so assigning over a live
        // reference does not leak it.
        Release();
        mApp = other.mApp;
        mImage = other.mImage;
        other.mApp = nullptr;
        other.mImage = nullptr;
    }
    return *this;
}

void SharedImageRef::Release()
{
    // The image is released only when both pointers are set. Clearing both afterwards makes a
    // second Release a no-op.
    if (mImage && mApp) mApp->ReleaseSharedImage(mImage);
    mImage = nullptr;
    mApp = nullptr;
}

// ---- records ----

void ResourceManager::SoundRes::DeleteResource()
{
    // -1 marks "no sound". The id is reset even when there is no app or sound manager to release
    // it through.
    if (mSoundId >= 0 && mApp)
        if (SoundManager* sounds = mApp->GetSoundManager()) sounds->ReleaseSound(mSoundId);
    mSoundId = -1;
}

void ResourceManager::FontRes::DeleteResource()
{
    // The image is shared with the font's glyph layers (see DoLoadFont), so it is freed only when
    // its last holder lets go.
    mFont.reset();
    mImage.reset();
}

// ---- the manager ----

ResourceManager::ResourceManager(ResourceApp* app) : mApp(app) {}

ResourceManager::~ResourceManager()
{
    // Pending ahead work goes first; clearing the font futures waits for their threads. After
    // that, the empty group name frees the resources of every record in all three maps.
    ForgetMadeAhead();
    DeleteResources(std::string());
}

bool ResourceManager::HadError() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // A failure while loading and a failed lookup both count as an error here.
    return mHasFailed || mLookupFailed;
}

std::string ResourceManager::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // A loading error takes precedence over a lookup error in the reported text.
    return mHasFailed ? mError : mLookupError;
}

std::string ResourceManager::GetFailedFile() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // Only loading errors carry a file name; lookup errors give an empty one.
    return mHasFailed ? mFailedFile : std::string();
}

bool ResourceManager::HadOwnError() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return mHasFailed;
}

void ResourceManager::FailLookup(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // The first error wins: no lookup error is recorded while any error is already pending.
    if (mHasFailed || mLookupFailed) return;
    mLookupFailed = true;
    mLookupError = message;
}

// The return value is always false, so parsers and loaders can write "return Fail(...)". Only the
// first loading error is kept.
bool ResourceManager::Fail(const std::string& message, const std::string& file)
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    if (mHasFailed) return false;
    mHasFailed = true;
    mError = message;
    // The file is the explicit one, else the file the parser is reading, else empty.
    mFailedFile = !file.empty() ? file : mXMLParser ? mXMLParser->GetFileName() : std::string();
    if (mXMLParser)
    {
        if (mXMLParser->GetLineNumber() > 0) mError += " on Line " + std::to_string(mXMLParser->GetLineNumber());
        if (!mXMLParser->GetFileName().empty()) mError += " in File '" + mXMLParser->GetFileName() + "'";
    }
    return false;
}

void ResourceManager::ClearError()
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // Both kinds of error are cleared at once.
    mHasFailed = false;
    mError.clear();
    mFailedFile.clear();
    mLookupFailed = false;
    mLookupError.clear();
}

// ---- parsing ----

bool ResourceManager::ParseResourcesFile(const std::string& fileName)
{
    // The parser lives on this stack frame. mXMLParser points at it only until the reset below, so
    // no Fail after this call reads a dead parser.
    XMLParser parser;
    if (!parser.OpenFile(fileName)) return Fail("Resource file not found: " + fileName, fileName);
    mXMLParser = &parser;

    XMLElement element;
    bool rootFound = false;
    // Everything before the first start tag is skipped, and that tag must be the manifest root.
    while (parser.ReadNextElement(element))
    {
        if (element.mType == XMLElement::TypeStartTag)
        {
            rootFound = element.mValue == "ResourceManifest";
            break;
        }
    }
    if (!rootFound)
        Fail("Expecting ResourceManifest tag");
    else
        DoParseResources();

    // A reader failure is reported after parsing. Since Fail keeps only the first error, an
    // earlier parse error still wins.
    if (parser.HasFailed()) Fail(parser.GetErrorText());
    mXMLParser = nullptr;
    // Only loading errors decide the result; a pending lookup error does not make parsing fail.
    return !HadOwnError();
}

bool ResourceManager::DoParseResources()
{
    XMLElement element;
    // Each start tag at this level opens one group. Text is refused, and end tags, including the
    // root's, are passed over.
    while (!mXMLParser->HasFailed() && mXMLParser->ReadNextElement(element))
    {
        if (element.mType == XMLElement::TypeStartTag)
        {
            if (element.mValue != "Resources") return Fail("Invalid Section '" + element.mValue + "'");
            const std::string* id = Find(element, "id");
            if (!id || id->empty()) return Fail("No id specified.");
            mCurResGroup = *id;
            // operator[] creates the list for a new id; a repeated id appends to the group already
            // there.
            mCurResGroupList = &mResGroupMap[mCurResGroup];
            if (!ParseResources()) return false;
        }
        else if (element.mType == XMLElement::TypeText)
        {
            return Fail("Element Not Expected '" + element.mValue + "'");
        }
    }
    return !HadOwnError();
}

bool ResourceManager::ParseResources()
{
    XMLElement element;
    while (mXMLParser->ReadNextElement(element))
    {
        if (element.mType == XMLElement::TypeStartTag)
        {
            bool ok;
            if (element.mValue == "Image")
                ok = ParseImageResource(element);
            else if (element.mValue == "Sound")
                ok = ParseSoundResource(element);
            else if (element.mValue == "Font")
                ok = ParseFontResource(element);
            else if (element.mValue == "SetDefaults")
                ok = ParseSetDefaults(element);
            else
                return Fail("Invalid Section '" + element.mValue + "'");
            // The element parsers have already recorded their failure through Fail.
            if (!ok) return false;

            // A declaration holds nothing: its end tag must come next.
            if (!mXMLParser->ReadNextElement(element)) return false;
            if (element.mType != XMLElement::TypeEndTag) return Fail("Unexpected element found.");
        }
        else if (element.mType == XMLElement::TypeText)
        {
            return Fail("Element Not Expected '" + element.mValue + "'");
        }
        else if (element.mType == XMLElement::TypeEndTag)
        {
            // The end tag of the Resources element closes the group.
            return true;
        }
    }
    // The end of the file ends the group too; a reader failure is taken up by the caller.
    return !mXMLParser->HasFailed();
}

// The caller's unique_ptr still owns res. If this returns before the map takes it, the caller
// deletes it and neither the map nor the group list keeps a pointer to it.
bool ResourceManager::ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map)
{
    const std::string* path = Find(element, "path");
    if (!path || path->empty()) return Fail("No path specified.");

    res->mXMLAttributes = element.mAttributes;
    res->mFromProgram = false;
    // Paths starting with '!' are special names such as "!program", "!sys:" or "!ref:" and get no
    // default folder in front.
    if ((*path)[0] == '!')
    {
        res->mPath = *path;
        // Only the exact "!program" marks a record the loaders skip and named-group counts leave
        // out.
        res->mFromProgram = *path == "!program";
    }
    else
    {
        res->mPath = mDefaultPath + *path;
    }

    const std::string* id = Find(element, "id");
    // Without an id, the record is named after the file's base name; the id prefix is added in
    // both cases.
    res->mId = mDefaultIdPrefix + (id && !id->empty() ? *id : GetFileBaseName(res->mPath));
    res->mResGroup = mCurResGroup;

    // A duplicate id within one resource type fails before ownership moves, so the first record
    // stays.
    if (map.count(res->mId)) return Fail("Resource already defined.");
    // The map owns the record from here; the group list holds a second, non-owning pointer to it.
    map[res->mId].reset(res);
    if (mCurResGroupList) mCurResGroupList->push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& element)
{
    auto owned = std::make_unique<SoundRes>(mApp);
    SoundRes* res = owned.get();
    if (!ParseCommonResource(element, res, mSoundMap)) return false;
    owned.release(); // the map holds it now

    if (const std::string* volume = Find(element, "volume"))
    {
        char* end = nullptr;
        double value = std::strtod(volume->c_str(), &end);
        // Not a number, or not a finite one, counts as not given.
        res->mVolume = (end != volume->c_str() && std::isfinite(value)) ? value : -1.0;
    }
    // The pan is clamped to -kMaxPan..kMaxPan; a missing pan leaves the record's value, and
    // DoLoadSound sets none while it is 0.
    if (const std::string* pan = Find(element, "pan")) res->mPanning = ReadInt(*pan, -kMaxPan, kMaxPan);
    return true;
}

void ResourceManager::ParseAnimation(XMLElement& element, ImageRes* res)
{
    // This runs only for an animation type other than none. Attributes that are absent leave their
    // fields as they were, and the begin and end delays default to 0.
    AnimInfo& anim = res->mAnimInfo;
    if (const std::string* delay = Find(element, "framedelay"))
        anim.mFrameDelay = ReadInt(*delay, -kMaxDelay, kMaxDelay);
    int beginDelay = 0;
    int endDelay = 0;
    if (const std::string* delay = Find(element, "begindelay")) beginDelay = ReadInt(*delay, -kMaxDelay, kMaxDelay);
    if (const std::string* delay = Find(element, "enddelay")) endDelay = ReadInt(*delay, -kMaxDelay, kMaxDelay);
    if (const std::string* list = Find(element, "perframedelay"))
        anim.mPerFrameDelay = ReadIntList(*list, -kMaxDelay, kMaxDelay);
    if (const std::string* list = Find(element, "framemap"))
        anim.mFrameMap = ReadIntList(*list, 0, kMaxCels * kMaxCels);
    // Compute is handed the larger of rows and cols, together with the two edge delays.
    anim.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
}

bool ResourceManager::ParseImageResource(XMLElement& element)
{
    auto owned = std::make_unique<ImageRes>(mApp);
    ImageRes* res = owned.get();
    if (!ParseCommonResource(element, res, mImageMap)) return false;
    owned.release(); // the map holds it now

    // Every flag here is set by the attribute's presence alone.
    res->mPalletize = !Has(element, "nopal");
    res->mA4R4G4B4 = Has(element, "a4r4g4b4");
    res->mA8R8G8B8 = Has(element, "a8r8g8b8");
    res->mDDSurface = Has(element, "ddsurface");
    res->mMinimizeSubdivisions = Has(element, "minsubdivide");
    res->mAlphaAllowed = !Has(element, "noalpha");
    const bool is3D = mApp && mApp->Is3DAccelerated();
    // nobits always purges, nobits3d only with 3D acceleration, and nobits2d only without it.
    res->mPurgeBits =
        Has(element, "nobits") || (Has(element, "nobits3d") && is3D) || (Has(element, "nobits2d") && !is3D);

    // Alpha images always take the default folder, even without a '!' check.
    if (const std::string* alpha = Find(element, "alphaimage"); alpha && !alpha->empty())
        res->mAlphaImage = mDefaultPath + *alpha;
    if (const std::string* grid = Find(element, "alphagrid"); grid && !grid->empty())
        res->mAlphaGridImage = mDefaultPath + *grid;
    if (const std::string* color = Find(element, "alphacolor")) res->mAlphaColor = ReadHex(*color);
    if (const std::string* variant = Find(element, "variant")) res->mVariant = *variant;
    // Below 1 a cell layout means nothing and would divide by zero; far above, it only costs memory.
    if (const std::string* rows = Find(element, "rows")) res->mRows = ReadInt(*rows, 1, kMaxCels);
    if (const std::string* cols = Find(element, "cols")) res->mCols = ReadInt(*cols, 1, kMaxCels);

    // A missing anim means none. The value is lower-cased first, so "Loop" is accepted. An unknown
    // value fails, but the record stays in the map.
    int animType = AnimType_None;
    if (const std::string* anim = Find(element, "anim"))
    {
        const std::string type = StringToLower(*anim);
        if (type == "none")
            animType = AnimType_None;
        else if (type == "once")
            animType = AnimType_Once;
        else if (type == "pingpong")
            animType = AnimType_PingPong;
        else if (type == "loop")
            animType = AnimType_Loop;
        else
            return Fail("Invalid animation type.");
    }
    res->mAnimInfo.mAnimType = animType;
    if (animType != AnimType_None) ParseAnimation(element, res);
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element)
{
    auto owned = std::make_unique<FontRes>(mApp);
    FontRes* res = owned.get();
    if (!ParseCommonResource(element, res, mFontMap)) return false;
    owned.release(); // the map holds it now

    if (const std::string* image = Find(element, "image")) res->mImagePath = *image;
    if (const std::string* tags = Find(element, "tags")) res->mTags = *tags;
    // The size has no lower bound here; a system font then refuses any size of 0 or less.
    if (const std::string* size = Find(element, "size")) res->mSize = ReadInt(*size, INT_MIN, kMaxFontSize);

    // For "!sys:" paths, the part after the five-character prefix is the face name passed to
    // SysFont.
    if (StartsWith(res->mPath, "!sys:"))
    {
        res->mSysFont = true;
        if (res->mSize <= 0) return Fail("SysFont needs point size");
        res->mBold = Has(element, "bold");
        res->mItalic = Has(element, "italic");
        res->mShadow = Has(element, "shadow");
        res->mUnderline = Has(element, "underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLElement& element)
{
    // An empty path means "no folder": a lone '/' would make every path absolute.
    if (const std::string* path = Find(element, "path"))
        mDefaultPath = path->empty() ? std::string() : RemoveTrailingSlash(*path) + "/";
    // A trailing slash is removed from the prefix, which is then put directly in front of every
    // later id.
    if (const std::string* prefix = Find(element, "idprefix")) mDefaultIdPrefix = RemoveTrailingSlash(*prefix);
    return true;
}

// ---- loading ----

void ResourceManager::StartLoadResources(const std::string& group)
{
    // The cursor restarts at the group's first record. The release flag lets the pack pages be
    // released once, at the end of this pass.
    ClearError();
    mCurResGroup = group;
    // An unknown group name gets an empty list, so loading it succeeds without doing anything.
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupPos = 0;
    mCurResGroupPagesReleased = false;
    // Background decoding starts before the first LoadNextResource, so the images can be ready by
    // the time they are taken.
    DecodeAhead(group);
}

void ResourceManager::DecodeAhead(const std::string& group)
{
    auto found = mResGroupMap.find(group);
    if (found == mResGroupMap.end()) return;
    std::vector<std::pair<std::string, uint32_t>> pictures;
    // Each image that is neither program-supplied nor loaded is queued with its path and its alpha
    // colour.
    for (BaseRes* res : found->second)
        if (res->mType == ResType_Image && !res->mFromProgram && !res->IsLoaded())
            pictures.emplace_back(res->mPath, static_cast<ImageRes*>(res)->mAlphaColor);
    // A font read from its own descriptor is made whole on a thread of its own, as it stands alone.
    if (Platform::UsableCores() > 1)
        for (BaseRes* res : found->second)
        {
            // Only fonts read from their own descriptor qualify. System fonts, fonts with a
            // separate image, references and fonts already started are skipped below.
            if (res->mType != ResType_Font || res->mFromProgram || res->IsLoaded()) continue;
            auto* font = static_cast<FontRes*>(res);
            if (font->mSysFont || !font->mImagePath.empty() || StartsWith(res->mPath, "!ref:") ||
                mFontsAhead.count(font))
                continue;
            // The lambda captures the host and a copy of the path, so the thread does not read the
            // record while it runs.
            ImageHost* host = GetImageHost();
            mFontsAhead[font] = std::async(std::launch::async, [host, path = res->mPath]
                                           { return std::make_unique<ImageFont>(host, path); });
        }
    // A group with nothing to do ahead is not recorded as having ahead work.
    if (pictures.empty() && mFontsAhead.empty()) return;
    // Recording the group lets LoadNextResource tell when no group with ahead work is still
    // loading.
    mDecodeAheadGroups.insert(group);
    if (!pictures.empty()) ImageLib::DecodeAhead(pictures);
}

void ResourceManager::ForgetMadeAhead()
{
    // Decoded pictures nobody took are dropped together with the pending fonts.
    ImageLib::ForgetDecodedAhead();
    // Each waits for its font to be made before it goes.
    mFontsAhead.clear();
}

bool ResourceManager::LoadNextResource()
{
    if (LoadNextOfGroup()) return true;
    // The group is over, or stopped at a failure: what was decoded ahead for it will not be taken now. Once no
    // group decoded ahead is left to load, or at a failure, nothing decoded ahead is kept.
    mDecodeAheadGroups.erase(mCurResGroup);
    // After a loading error, every group's ahead work is given up, so the next line always forgets
    // it.
    if (HadOwnError()) mDecodeAheadGroups.clear();
    if (mDecodeAheadGroups.empty()) ForgetMadeAhead();
    return false;
}

bool ResourceManager::LoadNextOfGroup()
{
    // Loading stops at the first loading error, and does nothing before StartLoadResources has set
    // a list.
    if (HadOwnError() || !mCurResGroupList) return false;
    while (mCurResGroupPos < mCurResGroupList->size())
    {
        // The position moves on before the record is loaded, so a failed record is not tried again
        // by the next call.
        BaseRes* res = (*mCurResGroupList)[mCurResGroupPos++];
        // Records supplied by the program and records already loaded (for instance through another
        // group) are passed over.
        if (res->mFromProgram || res->IsLoaded()) continue;
        switch (res->mType)
        {
        case ResType_Image:
            // Each call loads at most one record and returns true, so a caller can show progress
            // between calls; a failure returns false and ends the loop.
            return DoLoadImage(static_cast<ImageRes*>(res));
        case ResType_Sound:
            return DoLoadSound(static_cast<SoundRes*>(res));
        case ResType_Font:
            return DoLoadFont(static_cast<FontRes*>(res));
        }
    }
    // The group is read: what it read from the pack is in the pictures, sounds and fonts made of it now.
    if (!mCurResGroupPagesReleased)
    {
        // Setting the flag first means repeated calls past the end release the pages only once for
        // this pass.
        mCurResGroupPagesReleased = true;
        PakReleasePages();
    }
    return false;
}

bool ResourceManager::LoadResources(const std::string& group)
{
    ClearError();
    StartLoadResources(group);
    // Each pass of the loop loads one resource, until the group ends or fails.
    while (LoadNextResource())
    {
    }
    if (HadOwnError()) return false;
    // Only a group that loaded without a loading error is recorded as loaded.
    mLoadedGroups.insert(group);
    return true;
}

// Called after every record that loads successfully; here it does nothing.
void ResourceManager::ResourceLoadedHook(BaseRes* res)
{
    (void)res;
}

bool ResourceManager::LoadAlphaImage(ImageRes* res, DDImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::GetImage(res->mAlphaImage, true);
    if (!alpha) return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()), res->mAlphaImage);
    // The alpha image must have exactly the picture's size, because the pixels are matched one to
    // one.
    if (alpha->GetWidth() != image->GetWidth() || alpha->GetHeight() != image->GetHeight())
        return Fail(
            FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(), res->mAlphaImage.c_str()));

    uint32_t* bits = image->GetBits();
    const uint32_t* alphaBits = alpha->GetBits();
    const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
    // The colour bytes are kept and the top byte is taken from the low byte of the alpha pixel:
    // 0xFF336699 with alpha pixel 0xFF808080 becomes 0x80336699.
    for (size_t i = 0; i < count; ++i) bits[i] = (bits[i] & 0x00FFFFFF) | ((alphaBits[i] & 0xFF) << 24);
    // The image is told its bits changed, as they were written directly.
    image->BitsChanged();
    return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* res, DDImage* image)
{
    std::unique_ptr<ImageLib::Image> grid = ImageLib::GetImage(res->mAlphaGridImage, true);
    if (!grid)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaGridImage.c_str()), res->mAlphaGridImage);
    // Rows and cols are at least 1, so the divisions below cannot divide by zero.
    const int rows = std::max(res->mRows, 1);
    const int cols = std::max(res->mCols, 1);
    // Integer division drops the remainder: with a width of 100 and 3 cols, cells are 33 wide and
    // column 99 keeps its alpha.
    const int cellWidth = image->GetWidth() / cols;
    const int cellHeight = image->GetHeight() / rows;
    if (grid->GetWidth() != cellWidth || grid->GetHeight() != cellHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGridImage.c_str()));

    uint32_t* bits = image->GetBits();
    const uint32_t* gridBits = grid->GetBits();
    const size_t width = size_t(image->GetWidth());
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            for (int y = 0; y < cellHeight; ++y)
            {
                // Row 1, y 5, col 2, with 32-pixel cells and a width of 128, gives offset (32 + 5)
                // x 128 + 64.
                uint32_t* dest = bits + (size_t(row) * cellHeight + y) * width + size_t(col) * cellWidth;
                // The same grid row is used for every cell, so each cell gets the one grid's
                // alpha.
                const uint32_t* src = gridBits + size_t(y) * cellWidth;
                for (int x = 0; x < cellWidth; ++x) dest[x] = (dest[x] & 0x00FFFFFF) | ((src[x] & 0xFF) << 24);
            }
    image->BitsChanged();
    return true;
}

bool ResourceManager::DoLoadImage(ImageRes* res)
{
    bool loadedNow = false;
    // The alpha colour is set only for the duration of this lookup and set back to 0xFFFFFF right
    // after it, even when the lookup fails.
    ImageLib::gAlphaComposeColor = res->mAlphaColor;
    DDImage* found = mApp ? mApp->FindSharedImage(res->mPath, res->mVariant, &loadedNow) : nullptr;
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
    if (!found) return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()), res->mPath);
    // Held here until the image is complete, so the record is published only in its finished state.
    SharedImageRef ref(mApp, found);
    DDImage* image = ref.Get();

    const std::pair<std::string, std::string> key(res->mPath, res->mVariant);
    // The merge runs when this call loaded the image, or when an earlier merge on the same path
    // and variant failed. An image already merged through another record is not merged again.
    if (loadedNow || mUnmergedImages.count(key))
    {
        // Both merges overwrite the alpha bytes, so making them again over a partly merged image is harmless.
        if ((!res->mAlphaImage.empty() && !LoadAlphaImage(res, image)) ||
            (!res->mAlphaGridImage.empty() && !LoadAlphaGridImage(res, image)))
        {
            // The key is remembered so the next attempt at this image redoes the merges.
            mUnmergedImages.insert(key);
            return false;
        }
        mUnmergedImages.erase(key);
    }

    // Alpha flags are refreshed from the bits after any merge has changed them.
    image->UpdateAlphaFlags();
    image->mPurgeable = res->mPurgeBits;
    if (res->mDDSurface)
    {
        image->UpdateAlphaFlags();
        // With ddsurface, only an image without alpha asks for a surface, and it then becomes
        // purgeable.
        if (!image->mHasAlpha)
        {
            image->mSurfaceWanted = true;
            image->mPurgeable = true;
        }
    }
    if (res->mPalletize)
    {
        // The palette is made now when there is no surface; otherwise the image is only marked to
        // want one.
        if (!image->mSurface)
            image->ConvertToPalette();
        else
            image->mWantsPalette = true;
    }
    if (res->mA4R4G4B4) image->mHintFlags |= MemoryImage::Hint_Texture4444;
    if (res->mA8R8G8B8) image->mHintFlags |= MemoryImage::Hint_Texture8888;
    if (res->mMinimizeSubdivisions) image->mHintFlags |= MemoryImage::Hint_MinimalSubdivision;
    if (res->mAnimInfo.mAnimType != AnimType_None) image->mAnimInfo = std::make_unique<AnimInfo>(res->mAnimInfo);
    image->mNumRows = res->mRows;
    image->mNumCols = res->mCols;
    // The bits are released only after every step above that reads them.
    if (image->mPurgeable) image->ReleaseBits();

    // The record counts as loaded only from this point, when its image is finished.
    res->mImage = std::move(ref);
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    SoundManager* sounds = mApp ? mApp->GetSoundManager() : nullptr;
    if (!sounds) return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    const int id = sounds->GetFreeSoundId();
    // A negative id means no free id is left.
    if (id < 0) return Fail("Out of free sound ids");
    if (!sounds->LoadSound(id, res->mPath))
        return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()), res->mPath);
    // -1 means no volume was given, and any negative value leaves the base volume alone.
    if (res->mVolume >= 0) sounds->SetBaseVolume(id, res->mVolume);
    if (res->mPanning != 0) sounds->SetBasePan(id, res->mPanning);
    res->mSoundId = id;
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* res)
{
    std::unique_ptr<Font> font;
    std::shared_ptr<DDImage> fontImage;
    if (res->mSysFont)
    {
        // Old systems draw bold badly, so there the font thickens its strokes itself.
        const bool simulateBold = res->mBold && IsWin9x();
        // substr(5) drops "!sys:". Real bold is asked for only when it is not being simulated.
        auto sysFont = std::make_unique<SysFont>(GetImageHost(), res->mPath.substr(5), res->mSize,
                                                 res->mBold && !simulateBold, res->mItalic, res->mUnderline);
        sysFont->mSimulateBold = simulateBold;
        sysFont->mDrawShadow = res->mShadow;
        font = std::move(sysFont);
    }
    else if (!res->mImagePath.empty())
    {
        std::unique_ptr<DDImage> image = mApp ? mApp->GetImage(res->mImagePath, true) : nullptr;
        if (!image) return Fail(FormatString("Failed to load image: %s", res->mImagePath.c_str()), res->mImagePath);
        // Ownership moves into a shared_ptr so glyph layers can share the image.
        fontImage = std::shared_ptr<DDImage>(std::move(image));
        auto imageFont = std::make_unique<ImageFont>(GetImageHost(), fontImage.get(), res->mPath);
        // The glyph layer shares the image rather than borrowing it: copies of this font may outlive the record.
        if (imageFont->mFontData)
            for (FontLayer& layer : imageFont->mFontData->mFontLayerList)
                if (layer.mImage.get() == fontImage.get()) layer.mImage = fontImage;
        font = std::move(imageFont);
    }
    else if (StartsWith(res->mPath, "!ref:"))
    {
        // The referenced font must already be loaded, as GetFont gives null until then; in one
        // group it has to come earlier.
        const std::string refId = res->mPath.substr(5);
        Font* refFont = GetFont(refId);
        if (!refFont) return Fail("Ref font not found: " + refId);
        // The new record holds its own duplicate rather than the referenced font.
        font = refFont->Duplicate();
    }
    else if (auto ahead = mFontsAhead.find(res); ahead != mFontsAhead.end())
    {
        // get() waits for the thread to finish. Erasing the entry afterwards frees the future.
        font = ahead->second.get();
        mFontsAhead.erase(ahead);
    }
    else
    {
        // Without ahead work (one core, or none started for this record), the font is made here on
        // the calling thread.
        font = std::make_unique<ImageFont>(GetImageHost(), res->mPath);
    }

    // Tags and preparing belong to image fonts; a system font has neither.
    auto* imageFont = dynamic_cast<ImageFont*>(font.get());
    // An image font that failed to load fails the whole record; a system font skips this check.
    if (imageFont && !imageFont->IsLoaded())
        return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()), res->mPath);
    if (imageFont && !res->mTags.empty())
    {
        size_t pos = 0;
        while (pos < res->mTags.size())
        {
            // Tags are split at blanks, commas, CR, LF and tabs, and empty pieces are skipped: "a,
            // b" gives "a" and "b".
            const size_t end = std::min(res->mTags.find_first_of(" ,\r\n\t", pos), res->mTags.size());
            if (end > pos) imageFont->AddTag(res->mTags.substr(pos, end - pos));
            pos = end + 1;
        }
        // Prepare runs only when tags were given.
        imageFont->Prepare();
    }

    // The record keeps its own share of the image alongside the glyph layers.
    res->mImage = std::move(fontImage);
    res->mFont = std::move(font);
    ResourceLoadedHook(res);
    return true;
}

// ---- counting, freeing, lookups ----

int ResourceManager::GetNumResources(const std::string& group)
{
    // With an empty group every record is counted, program-supplied ones included; a named group
    // leaves those out.
    if (group.empty()) return static_cast<int>(mImageMap.size() + mSoundMap.size() + mFontMap.size());
    int count = 0;
    for (const ResMap* map : {&mImageMap, &mSoundMap, &mFontMap})
        for (const auto& entry : *map)
            if (entry.second->mResGroup == group && !entry.second->mFromProgram) ++count;
    return count;
}

void ResourceManager::DeleteMap(ResMap& map, const std::string& group)
{
    // An empty group frees every record's resource. The records themselves stay in the maps and
    // can be loaded again.
    for (auto& entry : map)
        if (group.empty() || entry.second->mResGroup == group) entry.second->DeleteResource();
}

void ResourceManager::DeleteResources(const std::string& group)
{
    DeleteMap(mImageMap, group);
    DeleteMap(mSoundMap, group);
    DeleteMap(mFontMap, group);
    // Freed groups stop counting as loaded; an empty name forgets them all.
    if (group.empty())
        mLoadedGroups.clear();
    else
        mLoadedGroups.erase(group);
}

bool ResourceManager::IsGroupLoaded(const std::string& group) const
{
    return mLoadedGroups.count(group) != 0;
}

const ResourceManager::ResList* ResourceManager::GetGroup(const std::string& group) const
{
    auto it = mResGroupMap.find(group);
    // The pointer refers into the group map and stays valid while that map is not changed.
    return it == mResGroupMap.end() ? nullptr : &it->second;
}

DDImage* ResourceManager::LoadImage(const std::string& id)
{
    auto it = mImageMap.find(id);
    if (it == mImageMap.end())
    {
        // An unknown id here is a loading error, unlike the Throw lookups, which record a lookup
        // error.
        Fail(FormatString("Image resource not found: %s", id.c_str()));
        return nullptr;
    }
    auto* res = static_cast<ImageRes*>(it->second.get());
    if (!res->IsLoaded())
    {
        // An image that is not loaded is loaded on demand through the same path as group loading.
        if (!DoLoadImage(res)) return nullptr;
        // A picture loaded on its own (a screen's big picture) is a group of one.
        PakReleasePages();
    }
    return res->mImage.Get();
}

void ResourceManager::DeleteImage(const std::string& id)
{
    auto it = mImageMap.find(id);
    // Unknown or unloaded ids are ignored, and the group's loaded mark stays.
    if (it == mImageMap.end() || !it->second->IsLoaded()) return;
    it->second->DeleteResource();
    // The group is no longer whole.
    mLoadedGroups.erase(it->second->mResGroup);
}

DDImage* ResourceManager::GetImageThrow(const std::string& id)
{
    auto it = mImageMap.find(id);
    if (it != mImageMap.end() && it->second->IsLoaded()) return static_cast<ImageRes*>(it->second.get())->mImage.Get();
    FailLookup(FormatString("Image resource not found: %s", id.c_str()));
    // The thrown text is GetErrorText, so a pending loading error is reported in place of this
    // lookup's message.
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundThrow(const std::string& id)
{
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end() && it->second->IsLoaded()) return static_cast<SoundRes*>(it->second.get())->mSoundId;
    FailLookup(FormatString("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontThrow(const std::string& id)
{
    // GetFont gives null both for an unknown id and for a font not loaded yet.
    if (Font* font = GetFont(id)) return font;
    FailLookup(FormatString("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFont(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it == mFontMap.end()) return nullptr;
    // mFont stays null until DoLoadFont succeeds and again after DeleteResource.
    return static_cast<FontRes*>(it->second.get())->mFont.get();
}

} // namespace Zest
