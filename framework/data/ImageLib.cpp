// Image files: the image record, the file search with alpha-image merging, and the per-format entry points.
#include "data/ImageLib.h"

#include "data/ImageCodecs.h"

#include "platform/Threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

namespace ImageLib
{

std::atomic<uint32_t> gAlphaComposeColor{0xFFFFFF};

bool IsAcceptableSize(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxImagePixels;
}

std::unique_ptr<Image> Image::Create(int width, int height, bool zeroFill) noexcept
{
    if (!IsAcceptableSize(width, height)) return nullptr;
    // One word more than the pixels: the room a picture taking the array over needs for its guard word.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) + 1;
    // A big picture's block lies in large pages: the decoder's first pass over the pixels then faults a few times
    // instead of once per page.
    Platform::PixelArray<uint32_t> bits = Platform::NewPixelArray<uint32_t>(count, zeroFill);
    if (!bits) return nullptr;
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image) return nullptr;
    image->mWidth = width;
    image->mHeight = height;
    image->mBits = std::move(bits);
    image->mGuardRoom = true;
    return image;
}

Image* AllocateImage(int width, int height, bool zeroFill)
{
    return Image::Create(width, height, zeroFill).release();
}

size_t MemorySource::Read(void* buffer, size_t size)
{
    const size_t n = std::min(size, mSize - mPos);
    if (n > 0) std::memcpy(buffer, mData + mPos, n);
    mPos += n;
    return n;
}

bool MemorySource::Seek(uint64_t position)
{
    if (position > mSize) return false;
    mPos = static_cast<size_t>(position);
    return true;
}

bool ByteReader::Fill()
{
    mPos = 0;
    mLen = mSource.Read(mBuffer, sizeof(mBuffer));
    return mLen > 0;
}

bool ByteReader::Read(void* buffer, size_t size)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        if (mPos == mLen && !Fill()) return false;
        const size_t n = std::min(size, mLen - mPos);
        std::memcpy(out, mBuffer + mPos, n);
        mPos += n;
        out += n;
        size -= n;
    }
    return true;
}

bool ByteReader::Skip(uint64_t size)
{
    while (size > 0)
    {
        if (mPos == mLen && !Fill()) return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, mLen - mPos));
        mPos += n;
        size -= n;
    }
    return true;
}

namespace
{

using FileLoader = std::unique_ptr<Image> (*)(const std::string&);

struct LoaderEntry
{
    const char* extension;
    FileLoader load;
};

// The order in which a name without an extension is tried.
const LoaderEntry kLoaders[] = {
    {".tga", LoadTGAImage}, {".jpg", LoadJPEGImage}, {".png", LoadPNGImage},
    {".gif", LoadGIFImage}, {".j2k", LoadJ2KImage},  {".jp2", LoadJ2KImage},
};

// Index just after the last '\' or '/', 0 when there is none.
size_t FilePartStart(const std::string& name)
{
    const size_t sep = name.find_last_of("\\/");
    return sep == std::string::npos ? 0 : sep + 1;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
    {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::unique_ptr<Image> LoadWith(const std::string& fileName, std::unique_ptr<Image> (*decode)(ImageSource&))
{
    auto source = PakSource::Open(fileName);
    if (!source) return nullptr;
    return decode(*source);
}

std::unique_ptr<Image> FindColourImage(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= FilePartStart(fileName);
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    for (const LoaderEntry& loader : kLoaders)
    {
        std::unique_ptr<Image> image;
        if (!hasExtension)
            image = loader.load(fileName + loader.extension);
        else if (EqualNoCase(extension, loader.extension))
            image = loader.load(fileName);
        if (image) return image;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Image> GetImage(const std::string& fileName, bool lookForAlpha)
{
    return GetImage(fileName, lookForAlpha, gAlphaComposeColor.load(std::memory_order_relaxed));
}

namespace
{

std::unique_ptr<Image> DecodeImage(const std::string& fileName, bool lookForAlpha, uint32_t alphaComposeColor)
{
    std::unique_ptr<Image> image = FindColourImage(fileName);
    if (!lookForAlpha) return image;

    const size_t filePart = FilePartStart(fileName);
    const std::string alphaName = fileName.substr(0, filePart) + "_" + fileName.substr(filePart);
    std::unique_ptr<Image> alpha = FindColourImage(alphaName);
    if (!alpha) alpha = FindColourImage(fileName + "_");
    if (!alpha) return image;

    const size_t count = static_cast<size_t>(alpha->mWidth) * static_cast<size_t>(alpha->mHeight);
    const uint32_t* a = alpha->GetBits();
    if (image)
    {
        if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight)
        {
            uint32_t* p = image->GetBits();
            for (size_t i = 0; i < count; ++i) p[i] = (p[i] & 0x00FFFFFF) | (a[i] << 24);
        }
        return image;
    }
    const uint32_t rgb = alphaComposeColor & 0x00FFFFFF;
    uint32_t* p = alpha->GetBits();
    for (size_t i = 0; i < count; ++i) p[i] = (p[i] << 24) | rgb;
    return alpha;
}

std::atomic<void (*)(const std::string&)> gHelperWatch{nullptr};

// One picture to decode ahead, from the time it is asked for until it is taken or forgotten.
struct Ahead
{
    enum class State
    {
        Waiting,
        Decoding,
        Done
    };
    std::string name;
    uint32_t colour = 0;
    State state = State::Waiting;
    std::unique_ptr<Image> image;
};

// The pictures to decode ahead, in the order they will be asked for, and the helpers decoding them. A helper goes
// on to the next picture whenever it is done: the pictures of a group are taken moments after they are decoded,
// whole (the loaded picture takes the decoded pixels over), so decoding far ahead costs little memory, and the
// helpers reach a big picture well before the taker asks for it.
class AheadQueue
{
public:
    ~AheadQueue() { Forget(); }

    void Add(const std::vector<std::pair<std::string, uint32_t>>& images)
    {
        const int helpers = Helpers();
        if (helpers <= 0) return;
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& image : images)
        {
            // Named rather than bound: clang before 16 cannot capture a structured binding in a lambda.
            const std::string& name = image.first;
            const uint32_t colour = image.second;
            const bool known =
                std::any_of(mEntries.begin(), mEntries.end(),
                            [&](const std::shared_ptr<Ahead>& e) { return e->name == name && e->colour == colour; });
            if (known) continue;
            auto entry = std::make_shared<Ahead>();
            entry->name = name;
            entry->colour = colour;
            mEntries.push_back(std::move(entry));
        }
        // Helpers that found nothing more to do have ended (or are about to, past the lock): their threads are
        // joined and new ones start in their place, also while others are still decoding.
        std::erase_if(mHelpers, [](const std::unique_ptr<Helper>& h) { return h->ended; });
        while (int(mHelpers.size()) < helpers)
        {
            auto helper = std::make_unique<Helper>();
            Helper* self = helper.get();
            mHelpers.push_back(std::move(helper));
            self->thread = Platform::CreateThread([this, self] { Help(*self); }, "decoding");
        }
    }

    // The picture decoded ahead for name and colour: true with it (null when it could not be decoded) when it was
    // asked for; false when it was not, or when no helper had started on it (it is the caller's to decode then).
    // While a helper is still decoding it, the caller decodes the next pictures nobody has started on: the taker
    // asks for the pictures in the order they were queued, so the helpers stay one picture ahead of it, and a
    // taker that only waited would leave its processor idle (with two processors, one helper, half of them).
    bool Take(const std::string& name, uint32_t colour, std::unique_ptr<Image>& out)
    {
        std::unique_lock<std::mutex> guard(mLock);
        if (mEntries.empty()) return false;
        auto it = std::find_if(mEntries.begin(), mEntries.end(),
                               [&](const std::shared_ptr<Ahead>& e) { return e->name == name && e->colour == colour; });
        if (it == mEntries.end()) return false;
        std::shared_ptr<Ahead> entry = *it;
        mEntries.erase(it);
        if (entry->state == Ahead::State::Waiting) return false;
        bool helping = true;
        while (helping && entry->state != Ahead::State::Done) helping = DecodeNextWaiting(guard, false);
        mChanged.wait(guard, [&] { return entry->state == Ahead::State::Done; });
        out = std::move(entry->image);
        return true;
    }

    void Forget()
    {
        std::vector<std::unique_ptr<Helper>> helpers;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mEntries.clear();
            helpers.swap(mHelpers);
        }
        helpers.clear(); // joins each: a decode under way is finished and then thrown away
    }

    size_t Held()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return size_t(std::count_if(mEntries.begin(), mEntries.end(),
                                    [](const std::shared_ptr<Ahead>& e) { return e->state == Ahead::State::Done; }));
    }

    static int Helpers() { return std::min(Platform::UsableCores() - 1, kMaxHelpers); }

private:
    static constexpr int kMaxHelpers = 3;

    // A helper thread; `ended` is set under the lock once it has left its loop for good.
    struct Helper
    {
        std::unique_ptr<Platform::Thread> thread;
        bool ended = false;
    };

    // Decodes the first picture nobody has started on, with the lock let go meanwhile; false when there is none.
    bool DecodeNextWaiting(std::unique_lock<std::mutex>& guard, bool helper)
    {
        auto waiting = std::find_if(mEntries.begin(), mEntries.end(),
                                    [](const std::shared_ptr<Ahead>& e) { return e->state == Ahead::State::Waiting; });
        if (waiting == mEntries.end()) return false;
        std::shared_ptr<Ahead> next = *waiting;
        next->state = Ahead::State::Decoding;
        guard.unlock();
        if (helper)
            if (void (*watch)(const std::string&) = gHelperWatch.load()) watch(next->name);
        std::unique_ptr<Image> image = DecodeImage(next->name, true, next->colour);
        guard.lock();
        next->image = std::move(image);
        next->state = Ahead::State::Done;
        mChanged.notify_all();
        return true;
    }

    void Help(Helper& self)
    {
        std::unique_lock<std::mutex> guard(mLock);
        bool more = true;
        while (more) more = DecodeNextWaiting(guard, true);
        self.ended = true;
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<std::shared_ptr<Ahead>> mEntries;
    std::vector<std::unique_ptr<Helper>> mHelpers;
};

AheadQueue& Queue()
{
    static AheadQueue queue;
    return queue;
}

} // namespace

std::unique_ptr<Image> GetImage(const std::string& fileName, bool lookForAlpha, uint32_t alphaComposeColor)
{
    std::unique_ptr<Image> image;
    if (lookForAlpha && Queue().Take(fileName, alphaComposeColor, image)) return image;
    return DecodeImage(fileName, lookForAlpha, alphaComposeColor);
}

void DecodeAhead(const std::vector<std::pair<std::string, uint32_t>>& images)
{
    Queue().Add(images);
}

void ForgetDecodedAhead()
{
    Queue().Forget();
}

size_t DecodedAheadHeld()
{
    return Queue().Held();
}

int DecodeAheadHelpers()
{
    return std::max(0, AheadQueue::Helpers());
}

void SetDecodeAheadWatch(void (*watch)(const std::string& name))
{
    gHelperWatch.store(watch);
}

std::unique_ptr<Image> LoadTGAImage(const std::string& fileName)
{
    return LoadWith(fileName, DecodeTGA);
}
std::unique_ptr<Image> LoadJPEGImage(const std::string& fileName)
{
    return LoadWith(fileName, DecodeJPEG);
}
std::unique_ptr<Image> LoadPNGImage(const std::string& fileName)
{
    return LoadWith(fileName, DecodePNG);
}
std::unique_ptr<Image> LoadGIFImage(const std::string& fileName)
{
    return LoadWith(fileName, DecodeGIF);
}
std::unique_ptr<Image> LoadJ2KImage(const std::string& fileName)
{
    return LoadWith(fileName, DecodeJ2K);
}

bool WritePNGImage(const std::string& fileName, const Image& image)
{
    std::vector<uint8_t> bytes;
    return EncodePNG(image, bytes) && WriteWholeFile(fileName, bytes);
}

bool WriteJPEGImage(const std::string& fileName, const Image& image)
{
    std::vector<uint8_t> bytes;
    return EncodeJPEG(image, bytes, 80) && WriteWholeFile(fileName, bytes);
}

} // namespace ImageLib
