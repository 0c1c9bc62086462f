// Opening addresses with xdg-open, recorded instead in tests and headless runs.
#include "platform/Shell.h"

#include "platform/Debug.h"
#include "platform/System.h"

#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Platform
{
namespace
{

// gMutex guards gRecorder, every recorder reachable through mOuter, and their mCalls and mResults,
// so recording, queueing and reading never interleave across threads.
std::mutex gMutex;
// Head of a stack of recorders linked through mOuter; the most recently constructed live recorder
// is the one that captures calls.
ShellRecorder* gRecorder = nullptr;

bool Refused(const std::string& operation, const std::string& file)
{
    // An empty operation counts as "open" and any other verb is refused. An empty address, or one
    // starting with '-', is also refused: "-h" would otherwise reach xdg-open as its first
    // argument, where it reads like an option.
    return (!operation.empty() && operation != "open") || file.empty() || file.front() == '-';
}

intptr_t Spawn(const std::string& file)
{
    std::string program = "xdg-open";
    // argv points into program and file, so both must stay alive until posix_spawnp returns, which
    // they do as locals and parameters.
    char* argv[] = {program.data(), const_cast<char*>(file.c_str()), nullptr};
    pid_t child = 0;
    // The game ignores SIGPIPE; the browser and the scripts on the way to it get the usual disposition back.
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return kShellOpenFailed;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp looks xdg-open up on PATH and returns an error number directly rather than
    // setting errno; the attributes are destroyed on both outcomes.
    const int spawned = ::posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return kShellOpenFailed;
    // Collect the child when it ends so it does not linger as a zombie; nobody waits for its result.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
    // Success only means xdg-open was started; whether it manages to open the address is never
    // checked.
    return kShellOpenOk;
}

} // namespace

intptr_t ShellExecute(void*, const std::string& operation, const std::string& file, const std::string&,
                      const std::string&, int)
{
    // The refusal is decided before taking the lock, so an active recorder still logs refused
    // calls before reporting failure.
    bool refused = Refused(operation, file);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gRecorder != nullptr)
        {
            gRecorder->mCalls.push_back(ShellCall{operation, file});
            if (refused) return kShellOpenFailed;
            // Queued results are handed out first in, first out; once the queue is empty, every
            // recorded call reports success.
            if (gRecorder->mResults.empty()) return kShellOpenOk;
            intptr_t result = gRecorder->mResults.front();
            gRecorder->mResults.pop_front();
            return result;
        }
    }
    if (refused) return kShellOpenFailed;
    // Unattended runs log the address and report success without starting any process.
    if (IsUnattended())
    {
        OutputDebugString("Unattended run: not opening " + file + "\n");
        return kShellOpenOk;
    }
    return Spawn(file);
}

intptr_t OpenURL(const std::string& url)
{
    return ShellExecute(nullptr, "open", url, "", "", SW_SHOWNORMAL);
}

ShellRecorder::ShellRecorder()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Pushes this recorder on the stack, remembering the previous head so it becomes active again
    // once this one is destroyed.
    mOuter = gRecorder;
    gRecorder = this;
}

ShellRecorder::~ShellRecorder()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Walks the links by address so the recorder is unlinked wherever it sits; recorders may
    // therefore be destroyed in any order without breaking the chain.
    for (ShellRecorder** link = &gRecorder; *link != nullptr; link = &(*link)->mOuter)
    {
        if (*link == this)
        {
            *link = mOuter;
            break;
        }
    }
}

void ShellRecorder::QueueResult(intptr_t result)
{
    std::lock_guard<std::mutex> lock(gMutex);
    mResults.push_back(result);
}

std::vector<ShellCall> ShellRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Returns a copy taken under the lock, so callers can inspect it while other threads keep
    // recording.
    return mCalls;
}

} // namespace Platform
