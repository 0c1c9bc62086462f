// The application object's construction and teardown, its string table, dialogs, images, boxes and volumes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/ZestAppBase.h"
#include "base/Common.h"
#include "data/ImageLib.h"
#include "graphics/DDImage.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Crash.h"
#include "platform/Debug.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "resources/ResourceManager.h"
#include "sound/AudioLayer.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

using namespace Platform;

namespace
{
ZestAppBase* gApp = nullptr;
} // namespace

ZestAppBase* GetApp()
{
    return gApp;
}

// Registers this object as the process-wide application, widget host and image host before
// anything else is built, so code reached later in the constructor already finds it through GetApp
// and the host getters.
ZestAppBase::ZestAppBase()
{
    gApp = this;
    SetWidgetApp(this);
    SetImageHost(this);
    mImageHost = this;
    // Defaults of 640 by 480 at 16-bit colour hold until something else sets them; AddDialog sizes
    // dialogs from mWidth and mHeight.
    mWidth = 640;
    mHeight = 480;
    mColorDepth = 16;

    // The display registers its module; the version and sound services have no entries anyone calls.
    RegisterDisplayModule();
    RegisterModule("version.dll", {});
    RegisterModule("dsound.dll", {});
    RegisterAudioLayer();
    mVersionModule = LoadLibrary("version.dll");
    mDDrawModule = LoadLibrary("ddraw.dll");
    mDSoundModule = LoadLibrary("dsound.dll");
    if (ModuleHandle user32 = LoadLibrary("user32.dll"))
    {
        mGetLastInputInfo = FindProcEntry(user32, "GetLastInputInfo").address;
        FreeLibrary(user32);
    }
    ImageLib::LoadJ2KCodec();
    mWidgetManager = std::make_unique<WidgetManager>(this);
    mResourceManager = std::make_unique<ResourceManager>(this);
    mExecutablePath = ExecutablePath();
    mLoadTick = GetTickCount();
    mLoadTime = TimeGetTime();

    // Keys are stored in upper case because GetString and SetString upper-case every id before
    // looking it up.
    mStringTable["DIALOG_BUTTON_OK"] = L"OK";
    mStringTable["DIALOG_BUTTON_CANCEL"] = L"CANCEL";
    mStringTable["UPDATE_CHECK_TITLE"] = L"Update Check";
    mStringTable["UPDATE_CHECK_BODY"] = L"Checking if there are any updates available for this product ...";
    mStringTable["UP_TO_DATE_TITLE"] = L"Up to Date";
    mStringTable["UP_TO_DATE_BODY"] = L"There are no updates available for this product at this time.";
    mStringTable["NEW_VERSION_TITLE"] = L"New Version";
    mStringTable["NEW_VERSION_BODY"] = L"There is an update available for this product.  Would you like to visit the "
                                       L"web site to download it?";
    // Entries 0 to 255 map to themselves and 256 to 511 read 255, so any index up to 511 reads
    // back clamped: index 100 gives 100, index 300 gives 255.
    for (int i = 0; i < 512; ++i) mSaturationTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
}

ZestAppBase::~ZestAppBase()
{
    // Shutdown runs first, and the loading thread is joined before the resource manager it may
    // still be using is destroyed.
    Shutdown();
    if (GetApp() == this) Platform::SetDisplayLostHandler(nullptr);
    if (mLoadingThread) mLoadingThread->Join();
    // Its records hold references into the shared-image table and ids of the sound manager.
    mResourceManager.reset();
    // The catcher's report names this application; the process outlives it only in tests.
    RemoveCrashHandler();
    RegistryWriteInteger("Is3D", 0);

    // Released in reverse order of creation.
    for (auto& entry : mDialogs) mWidgetManager->RemoveWidget(entry.second.get());
    mDialogs.clear();
    mStepNesting = 0;
    ProcessDeferredDeletes();
    mWidgetManager->screenImage = nullptr;
    mWidgetManager.reset();
    mSharedImages.clear();
    mDDInterface.reset();
    mMusicInterface.reset();
    mSoundManager.reset();
    if (mMutex) CloseHandle(mMutex);
    if (mNotifyMessage) StopListening();
    for (int i = 0; i < kNumCursorShapes; ++i) FreeCustomCursor(i);
    for (HCURSOR built : {mHandCursor, mDraggingCursor})
        if (built) DestroyCursor(built);
    if (mHWnd) DestroyWindow(mHWnd);
    if (mInvisHWnd) DestroyWindow(mInvisHWnd);
    if (mVersionModule) FreeLibrary(mVersionModule);
    if (mDDrawModule) FreeLibrary(mDDrawModule);
    if (mDSoundModule) FreeLibrary(mDSoundModule);

    {
        std::lock_guard<std::recursive_mutex> lock(mImageLock);
        // Each image still registered is detached from this host before the register is emptied,
        // under the same lock that AddMemoryImage and RemoveMemoryImage take.
        for (MemoryImage* image : mMemoryImages) image->DetachHost();
        mMemoryImages.clear();
    }
    // Each global is cleared only if it still points here, so one set by a newer application
    // object is left alone.
    if (GetImageHost() == this) SetImageHost(nullptr);
    if (GetWidgetApp() == this) SetWidgetApp(nullptr);
    if (gApp == this) gApp = nullptr;
}

// ---- strings ----

std::wstring ZestAppBase::GetString(const std::string& id, const std::wstring& defaultText) const
{
    // Ids match regardless of case: "dialog_button_ok" finds the entry stored as
    // "DIALOG_BUTTON_OK"; an unknown id returns the caller's default unchanged.
    auto it = mStringTable.find(StringToUpper(id));
    return it != mStringTable.end() ? it->second : defaultText;
}

std::string ZestAppBase::GetString(const std::string& id, const std::string& defaultText) const
{
    auto it = mStringTable.find(StringToUpper(id));
    // The narrow form converts the stored wide text and returns the default untouched when the id
    // is missing.
    return it != mStringTable.end() ? WideToNarrow(it->second) : defaultText;
}

void ZestAppBase::SetString(const std::string& id, const std::wstring& text)
{
    // Setting an id that already exists overwrites its text; the id is upper-cased so lookups with
    // any case find it.
    mStringTable[StringToUpper(id)] = text;
}

// ---- dialogs ----

Dialog* ZestAppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    // The dialog is created with no widget parent and is not registered; OpenDialog or AddDialog
    // registers it.
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* ZestAppBase::OpenDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode)
{
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

void ZestAppBase::AddDialog(Dialog* dialog)
{
    AddDialog(dialog->id, dialog);
}

void ZestAppBase::AddDialog(int id, Dialog* dialog)
{
    // A dialog already open under the same id is closed and queued for deletion, so one id never
    // maps to two dialogs.
    CloseDialog(id);
    // A zero width means the dialog was never placed: with a 640 by 480 screen it becomes 320 wide
    // at x = (640 - 320) / 2 = 160 and y = 480 / 5 = 96, with whatever height it prefers at that
    // width.
    if (dialog->width == 0)
    {
        const int width = mWidth / 2;
        const int height = dialog->GetPreferredHeight(width);
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
    }
    // The map takes ownership here; CloseDialog releases it again.
    mDialogs[id].reset(dialog);
    mWidgetManager->AddWidget(dialog);
    // Only a modal dialog gets its own layer, which CloseDialog pops for the same dialog.
    if (dialog->IsModal()) mWidgetManager->PushModalLayer(dialog);
}

bool ZestAppBase::CloseDialog(Dialog* dialog)
{
    // Linear search by pointer; a dialog that was never added, or was already closed, yields
    // false.
    for (auto& entry : mDialogs)
        if (entry.second.get() == dialog) return CloseDialog(entry.first);
    return false;
}

bool ZestAppBase::CloseDialog(int id)
{
    // Closing by id both removes the widget and queues it for deletion.
    return CloseDialog(id, true, true);
}

bool ZestAppBase::CloseDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto it = mDialogs.find(id);
    if (it == mDialogs.end()) return false;
    // Without deleteWidget the caller takes the dialog back, and with it the duty to delete it.
    Dialog* dialog = it->second.release();
    mDialogs.erase(it);
    if (removeWidget)
    {
        // Out of the tree first: a dialog that held the keyboard (it took the focus, or one of its fields did)
        // lets go of it, so that popping its layer hands the focus back to the widget that had it before the
        // dialog opened. Popped first, the layer would find the focus still taken and give it to nobody.
        mWidgetManager->RemoveWidget(dialog);
        if (dialog->IsModal()) mWidgetManager->PopModalLayer(dialog);
    }
    // Deletion is deferred, so a dialog can close itself from its own handlers without being freed
    // while they still run.
    if (deleteWidget) DeleteWidgetLater(dialog);
    return true;
}

Dialog* ZestAppBase::GetDialog(int id) const
{
    auto it = mDialogs.find(id);
    return it != mDialogs.end() ? it->second.get() : nullptr;
}

void ZestAppBase::DeleteWidgetLater(Widget* widget)
{
    if (widget == nullptr) return;
    // A widget already queued is not queued again, so it is never deleted twice.
    for (const auto& queued : mDeferredDeletes)
        if (queued.get() == widget) return;
    mDeferredDeletes.emplace_back(widget);
}

// ---- boxes and crash state ----

void ZestAppBase::EnterSystemDialogMode()
{
    // While the flag is set, input is held back for the duration of a system box.
    mInputBlocked = true;
}

void ZestAppBase::LeaveSystemDialogMode()
{
    mInputBlocked = false;
    // Capture is released because the mouse-up that ended the drag may have gone to the system box
    // instead of the app.
    mWidgetManager->ReleaseMouseCapture();
}

int ZestAppBase::MsgBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    EnterSystemDialogMode();
    const int result = MessageBox(nullptr, text, caption, flags);
    LeaveSystemDialogMode();
    return result;
}

int ZestAppBase::MsgBox(const std::wstring& text, const std::wstring& caption, uint32_t flags)
{
    EnterSystemDialogMode();
    const int result = MessageBox(nullptr, text, caption, flags);
    LeaveSystemDialogMode();
    return result;
}

void ZestAppBase::Popup(const std::string& text)
{
    MsgBox(text, std::string("FATAL ERROR"), MB_OK | MB_ICONERROR);
}

void ZestAppBase::Popup(const std::wstring& text)
{
    MsgBox(text, std::wstring(L"FATAL ERROR"), MB_OK | MB_ICONERROR);
}

void ZestAppBase::LogSaverError(const std::string& text)
{
    const std::string path = ResolveFileName(GetAppDataFolder() + "ScrError.txt");
    std::string old;
    // At most 1 << 20 = 1,048,576 bytes of the earlier log are read; the new line is appended and
    // the whole file rewritten atomically.
    ReadWholeFile(path, old, 1 << 20);
    WriteFileAtomically(path, old + text + "\n");
}

void ZestAppBase::EnterCrashState()
{
    mCrashed = true;
}

std::string ZestAppBase::GetCrashInfo()
{
    std::string info = "Product: " + mProductName + "\n";
    const std::string version = GetProductVersion();
    // An empty version string is reported as "unknown" rather than as a blank line.
    info += "Version: " + (version.empty() ? std::string("unknown") : version) + "\n";
    // The update count follows on a line of its own that the catcher keeps current (see PrepareCrashInfo).
    if (mPlayingDemo)
        info += FormatString("Demo: replaying %s, %d updates long\n", mDemoFileName.c_str(), mDemoLength);
    else if (mRecording)
        info += "Demo: recording " + mDemoFileName + "\n";
    info += GetExtraCrashInfo();
    return info;
}

bool ZestAppBase::OpenURL(const std::string& url, bool shutdownAfter)
{
    // Asking again for the URL that is still pending does nothing and reports success, so repeated
    // clicks open it only once.
    if (mURLPending && url == mPendingURL) return true;
    mShutdownAfterURL = shutdownAfter;
    mURLPending = true;
    mPendingURL = url;
    mURLOpenTick = GetTickCount();
    // The shell's result counts as success only above 32; on failure the pending state is dropped
    // and false returned.
    if (ShellExecute(nullptr, "open", url, "", "", SW_SHOWNORMAL) > 32) return true;
    CancelPendingURL();
    return false;
}

void ZestAppBase::CancelPendingURL()
{
    mURLPending = false;
}

void ZestAppBase::FinishPendingURL()
{
    mURLPending = false;
    // The shutdown requested in OpenURL happens only once the URL is finished, not when it is
    // cancelled.
    if (mShutdownAfterURL) Shutdown();
}

// ---- sound and music ----

std::unique_ptr<MusicInterface> ZestAppBase::CreateMusicInterface(HWND window)
{
    // The backend chooser is told to go silent when music is switched off or sound is not needed
    // at all.
    return MakeMusicInterface(ChooseMusicBackend(mNoMusic || mNoSoundNeeded, mUseFMod), window);
}

void ZestAppBase::PlaySample(int id, int pan)
{
    if (!mSoundManager) return;
    // An unknown id, or no sound manager yet, plays nothing; the pan is applied before playing.
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(id))
    {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void ZestAppBase::PlaySample(int id)
{
    if (!mSoundManager) return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(id)) instance->Play(false, true);
}

void ZestAppBase::SetMasterVolume(double volume)
{
    mMasterVolume = volume;
    // Both setters are called again with their current values so that the change reaches both
    // outputs.
    SetSfxVolume(mSfxVolume);
    SetMusicVolume(mMusicVolume);
}

void ZestAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    // Any outstanding mute sends zero to the output while the stored volume is kept for when the
    // mute ends.
    if (mMusicInterface) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestAppBase::Mute(bool autoMute)
{
    // Mutes nest: Mute(true) then Mute(false) leave the counts at 2 and 1; Unmute(true) takes them
    // to 1 and 0 and sound stays off, a second Unmute(true) returns at once, and only
    // Unmute(false) reaches 0 and restores the volumes.
    ++mMuteCount;
    if (autoMute) ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void ZestAppBase::Unmute(bool autoMute)
{
    if (mMuteCount <= 0) return;
    if (autoMute)
    {
        // An automatic unmute only undoes an automatic mute.
        if (mAutoMuteCount <= 0) return;
        --mAutoMuteCount;
    }
    --mMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

double ZestAppBase::GetLoadingProgress() const
{
    // The total is read once so the check and the division use the same value: 3 of 12 tasks gives
    // 0.25, and a total of zero gives 0 rather than a division by zero.
    const int total = mLoadingTasksTotal;
    return total > 0 ? static_cast<double>(mLoadingTasksDone) / total : 0.0;
}

// ---- images ----

void ZestAppBase::AddMemoryImage(MemoryImage* image)
{
    if (!image) return;
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    // A set, so adding the same image twice registers it once; null is ignored.
    mMemoryImages.insert(image);
}

void ZestAppBase::RemoveMemoryImage(MemoryImage* image)
{
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    mMemoryImages.erase(image);
}

size_t ZestAppBase::GetMemoryImageCount()
{
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    return mMemoryImages.size();
}

// The walks over the register reach image code that takes the display's lock (a surface made again from the
// bits): that lock comes first, before the register's, in the order the two are always taken.
std::unique_lock<Platform::CriticalSection> ZestAppBase::LockDisplayForImageWalk()
{
    // Without a display the returned lock is empty, and only the register's lock is taken.
    if (!mDDInterface) return {};
    return std::unique_lock<Platform::CriticalSection>(mDDInterface->mCritSect);
}

void ZestAppBase::ReloadImages()
{
    auto display = LockDisplayForImageWalk();
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    for (MemoryImage* image : mMemoryImages) image->ReapplyOptions();
}

void ZestAppBase::DeleteNativeImageData()
{
    auto display = LockDisplayForImageWalk();
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    // Only images that are DDImage have a native surface to free; others are skipped.
    for (MemoryImage* image : mMemoryImages)
        if (auto* dd = dynamic_cast<DDImage*>(image)) dd->FreeSurface();
}

void ZestAppBase::DeleteExtraImageData()
{
    auto display = LockDisplayForImageWalk();
    std::lock_guard<std::recursive_mutex> lock(mImageLock);
    for (MemoryImage* image : mMemoryImages) image->FreeSoftwareBuffers();
}

std::unique_ptr<DDImage> ZestAppBase::GetImage(const std::string& fileName, bool commitBits)
{
    // Returns null when there is no display yet or the file cannot be loaded; the loaded bits are
    // moved into a new image bound to the display.
    if (!mDDInterface) return nullptr;
    std::unique_ptr<ImageLib::Image> loaded = ImageLib::GetImage(fileName);
    if (!loaded) return nullptr;
    auto image = std::make_unique<DDImage>(mDDInterface.get());
    image->TakeBits(*loaded, commitBits);
    return image;
}

DDImage* ZestAppBase::FindSharedImage(const std::string& path, const std::string& variant, bool* loadedNow)
{
    if (loadedNow) *loadedNow = false;
    // Paths are normalised to backslashes and upper case, so "gfx/Logo.png" and "GFX\logo.PNG"
    // share one entry; the variant is upper-cased too.
    std::string key = path;
    std::replace(key.begin(), key.end(), '/', '\\');
    key = StringToUpper(key);
    std::lock_guard<std::recursive_mutex> lock(mSharedImageLock);
    // Indexing creates an empty entry if none exists; a failed load erases it again so no
    // imageless entry remains.
    SharedImage& entry = mSharedImages[{key, StringToUpper(variant)}];
    if (!entry.image)
    {
        entry.image = GetImage(path, true);
        if (!entry.image)
        {
            mSharedImages.erase({key, StringToUpper(variant)});
            return nullptr;
        }
        if (loadedNow) *loadedNow = true;
    }
    // Every successful call, cached or fresh, adds one reference; loadedNow is true only when this
    // call did the load.
    ++entry.refCount;
    return entry.image.get();
}

void ZestAppBase::ReleaseSharedImage(DDImage* image)
{
    std::lock_guard<std::recursive_mutex> lock(mSharedImageLock);
    for (auto& entry : mSharedImages)
        if (entry.second.image.get() == image && entry.second.refCount > 0)
        {
            // An image reaching zero references stays cached; only the counter is raised so that
            // PurgeUnusedSharedImages knows there is work. An unknown image, or one already at
            // zero, is ignored.
            if (--entry.second.refCount == 0) ++mSharedImagesReleased;
            return;
        }
}

void ZestAppBase::PurgeUnusedSharedImages()
{
    // The atomic counter is checked without the lock as a cheap early exit; it is reset under the
    // lock before the scan.
    if (mSharedImagesReleased.load() == 0) return;
    std::lock_guard<std::recursive_mutex> lock(mSharedImageLock);
    mSharedImagesReleased = 0;
    for (auto it = mSharedImages.begin(); it != mSharedImages.end();)
    {
        if (it->second.refCount <= 0)
            it = mSharedImages.erase(it);
        else
            ++it;
    }
}

// ---- clipboard ----

// Text fields hold Latin-1 bytes; the clipboard outside speaks UTF-8.
void ZestAppBase::CopyToClipboard(const std::string& text)
{
    SetClipboardLatin1(text);
}

std::string ZestAppBase::GetClipboard()
{
    return GetClipboardLatin1();
}

// ---- state hash ----

namespace
{
struct Fnv
{
    // A 64-bit FNV-1a hash: each byte is xored in, then the value is multiplied by the prime.
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    // Integers are hashed as their eight bytes in memory order.
    void Add(int64_t v) { Add(&v, sizeof v); }
};

void HashTree(Fnv& hash, const WidgetContainer* container)
{
    // The child count goes in first so that the same widgets nested differently give different
    // hashes.
    hash.Add(int64_t(container->children.size()));
    for (const Widget* child : container->children)
    {
        hash.Add(child->x);
        hash.Add(child->y);
        hash.Add(child->width);
        hash.Add(child->height);
        // The five flags are packed into bits 0 to 4: a visible, focused widget adds 1 | 4 = 5.
        hash.Add(int64_t(child->visible) | int64_t(child->disabled) << 1 | int64_t(child->hasFocus) << 2 |
                 int64_t(child->isDown) << 3 | int64_t(child->isOver) << 4);
        HashTree(hash, child);
    }
}
} // namespace

uint64_t ZestAppBase::StateHash()
{
    Fnv hash;
    // The update count, the widget tree, the button masks and each key's state are hashed, then
    // the screen's pixels if present.
    hash.Add(mUpdateCount);
    HashTree(hash, mWidgetManager.get());
    hash.Add(mWidgetManager->downButtons);
    hash.Add(mWidgetManager->capturedButtons);
    for (bool down : mWidgetManager->keyDown) hash.Add(int64_t(down));
    if (mDDInterface)
        if (DDImage* screen = mDDInterface->GetScreenImage())
            if (const uint32_t* bits = screen->GetBits())
                hash.Add(bits, size_t(screen->GetWidth()) * size_t(screen->GetHeight()) * 4);
    return hash.value;
}

} // namespace Zest
