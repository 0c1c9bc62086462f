// Lets a test run as root meet file permissions as any other user does; for test programs only.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace Platform::Programs
{

// While it lives, the calling thread reads, writes and enters only what the permission bits allow it: root's
// power to pass over them (two capabilities) is set aside for this thread alone, and taken up again at the end.
// A process that is not root has no such power, and nothing changes for it. Capabilities belong to a thread, so
// the rest of the process is untouched; the raw calls are used because the library's wrappers would change every
// thread.
class PermissionsHold
{
public:
    PermissionsHold()
    {
        if (::geteuid() != 0)
        {
            mHolds = true;
            return;
        }
        if (!Get()) return;
        mSaved[0] = mData[0];
        mSaved[1] = mData[1];
        mData[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
        mDropped = ::syscall(SYS_capset, &mHeader, mData) == 0;
        mHolds = mDropped;
    }
    ~PermissionsHold()
    {
        if (mDropped) ::syscall(SYS_capset, &mHeader, mSaved);
    }
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

    // Whether the permission bits now bind this thread (false only when root's power could not be set aside).
    bool Holds() const { return mHolds; }

private:
    static uint32_t Bit(int capability) { return uint32_t{1} << capability; }
    bool Get()
    {
        mHeader.version = _LINUX_CAPABILITY_VERSION_3;
        mHeader.pid = 0;
        return ::syscall(SYS_capget, &mHeader, mData) == 0;
    }

    __user_cap_header_struct mHeader{};
    __user_cap_data_struct mData[2]{};
    __user_cap_data_struct mSaved[2]{};
    bool mDropped = false;
    bool mHolds = false;
};

} // namespace Platform::Programs
