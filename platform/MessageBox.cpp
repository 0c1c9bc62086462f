// Message boxes through SDL2, or one line on standard error when nobody can see them; recordable for tests.
#include "platform/MessageBox.h"

#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Unicode.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

#include "platform/Messages.h"

namespace Platform
{
namespace
{

std::mutex gMutex;
MessageBoxRecorder* gRecorder = nullptr;

// A box open is no reason to ignore a close signal (a session manager's, a timeout's). SDL shows its box in a child
// process of ours and waits for that child to end, taking no signal meanwhile: ending the child is the only way
// back. The child writes its id into a page it shares with us as it starts; the signal handler marks the box as
// ending and ends the child it finds there, and a child that starts after the mark ends itself at once (each side
// writes before it reads, so one of them sees the other).
struct SharedBox
{
    std::atomic<pid_t> child{0};
    std::atomic<bool> showing{false};
    std::atomic<bool> ending{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler and another process share these");
std::atomic<SharedBox*> gSharedBox{nullptr};
// Set on the thread that is in SDL's call, so a fork made elsewhere meanwhile is not taken for the box's.
thread_local bool tInBoxCall = false;

void OnForkInChild()
{
    SharedBox* box = gSharedBox.load();
    if (!tInBoxCall || !box) return;
    box->child.store(::getpid());
    if (box->ending.load()) ::_exit(1);
}

SharedBox* TheSharedBox()
{
    static SharedBox* const box = []() -> SharedBox*
    {
        void* page = ::mmap(nullptr, sizeof(SharedBox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return nullptr;
        auto* made = new (page) SharedBox;
        if (::pthread_atfork(nullptr, nullptr, &OnForkInChild) != 0) return nullptr;
        gSharedBox.store(made);
        return made;
    }();
    return box;
}

uint32_t Buttons(uint32_t type)
{
    return type & 0xF;
}

// "caption: text" on one line, so a log keeps one box per line.
void PrintLine(const std::string& text, const std::string& caption)
{
    std::string line = caption + ": " + text;
    for (char& c : line)
    {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The button chosen in an SDL box, or -1 when none was: a close signal kept it from being shown or ended it, or SDL
// could not show it (its reason then into `failure`).
int ShowWithSdl(const std::string& text, const std::string& caption, uint32_t type, std::string& failure)
{
    SDL_MessageBoxButtonData buttons[2] = {};
    int count = 1;
    int escapeAnswer = IDOK;
    switch (Buttons(type))
    {
    case MB_YESNO:
        buttons[0] = {0, IDYES, "Yes"};
        buttons[1] = {0, IDNO, "No"};
        count = 2;
        escapeAnswer = IDNO;
        break;
    case MB_OKCANCEL:
        buttons[0] = {0, IDOK, "OK"};
        buttons[1] = {0, IDCANCEL, "Cancel"};
        count = 2;
        escapeAnswer = IDCANCEL;
        break;
    default:
        buttons[0] = {0, IDOK, "OK"};
        break;
    }
    int defaultIndex = (count == 2 && (type & MB_DEFBUTTON2) != 0) ? 1 : 0;
    buttons[defaultIndex].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    for (int i = 0; i < count; ++i)
    {
        if (buttons[i].buttonid == escapeAnswer) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }

    uint32_t icon = type & 0xF0;
    Uint32 flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                   : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                            : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data = {};
    data.flags = flags;
    data.window = nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    SharedBox* box = TheSharedBox();
    if (box)
    {
        box->child.store(0);
        box->ending.store(false);
        box->showing.store(true);
    }
    // A close signal that came before the box was marked as showing is still pending: the box is not shown.
    int chosen = -1;
    int shown = -1;
    const bool asked = !CloseSignalPending();
    if (asked)
    {
        SDL_ClearError();
        tInBoxCall = true;
        shown = SDL_ShowMessageBox(&data, &chosen);
        tInBoxCall = false;
    }
    bool ended = false;
    if (box)
    {
        box->showing.store(false);
        box->child.store(0);
        ended = box->ending.load();
    }
    // Ended by a signal: as when no box could be shown, the answer nobody gave.
    if (ended) return -1;
    if (shown != 0)
    {
        if (asked)
        {
            const char* reason = SDL_GetError();
            failure = reason != nullptr && *reason != '\0' ? reason : "no reason given";
        }
        return -1;
    }
    return chosen < 0 ? escapeAnswer : chosen; // closed without a button: as Escape
}

} // namespace

int DefaultMessageBoxAnswer(uint32_t type)
{
    bool second = (type & MB_DEFBUTTON2) != 0;
    switch (Buttons(type))
    {
    case MB_YESNO:
        return second ? IDNO : IDYES;
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    default:
        return IDOK;
    }
}

int MessageBox(void*, const std::string& text, const std::string& caption, uint32_t type)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gRecorder != nullptr)
        {
            int answer = DefaultMessageBoxAnswer(type);
            if (!gRecorder->mAnswers.empty())
            {
                answer = gRecorder->mAnswers.front();
                gRecorder->mAnswers.pop_front();
            }
            gRecorder->mCalls.push_back(MessageBoxCall{text, caption, type, answer});
            return answer;
        }
    }
    if (!IsUnattended() && HasDisplay() && IsMainThread())
    {
        // An error is on standard error as well, for the log of a run nobody watched.
        const bool error = (type & 0xF0) == MB_ICONERROR;
        if (error) PrintLine(text, caption);
        std::string failure;
        int answer = ShowWithSdl(text, caption, type, failure);
        if (answer > 0) return answer;
        if (!error) PrintLine(text, caption);
        // Said after the message, so that a box nobody saw is not taken for one that was answered (its default
        // answer is then nobody's choice), and the log tells why.
        if (!failure.empty()) PrintLine("This message could not be shown in a box: " + failure, caption);
        return DefaultMessageBoxAnswer(type);
    }
    PrintLine(text, caption);
    return DefaultMessageBoxAnswer(type);
}

void EndMessageBoxForSignal()
{
    SharedBox* box = gSharedBox.load();
    if (!box || !box->showing.load()) return;
    box->ending.store(true);
    // Never 0 or less: kill() would then reach the whole process group.
    const pid_t child = box->child.load();
    if (child > 0) ::kill(child, SIGKILL);
}

int MessageBox(void* owner, const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    return MessageBox(owner, Utf16ToUtf8(text), Utf16ToUtf8(caption), type);
}

MessageBoxRecorder::MessageBoxRecorder()
{
    std::lock_guard<std::mutex> lock(gMutex);
    mOuter = gRecorder;
    gRecorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (MessageBoxRecorder** link = &gRecorder; *link != nullptr; link = &(*link)->mOuter)
    {
        if (*link == this)
        {
            *link = mOuter;
            break;
        }
    }
}

void MessageBoxRecorder::QueueAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    mAnswers.push_back(answer);
}

std::vector<MessageBoxCall> MessageBoxRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return mCalls;
}

} // namespace Platform
