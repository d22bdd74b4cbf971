/*
 * Creates a pseudo-terminal pair, opens its device end itself and publishes that device under a
 * symbolic link; Close undoes these steps. Every failure path in Open calls Close, which touches
 * only what was already set up, so a failed Open leaves no open descriptors and no link behind.
 */
#include "sim/PtyPort.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kov::sim {

namespace {

// Has to run right after the failing call, before anything else can change errno.
std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PtyPort::~PtyPort()
{
    Close();
}

bool PtyPort::Open(const std::string& linkPath, std::string& error)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = SystemError("posix_openpt");
        return false;
    }
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = SystemError("grantpt/unlockpt");
        Close();
        return false;
    }
    const char* name = ptsname(master_);
    if (!name) {
        error = SystemError("ptsname");
        Close();
        return false;
    }
    deviceName_ = name;
    device_ = ::open(deviceName_.c_str(), O_RDWR | O_NOCTTY);
    if (device_ < 0) {
        error = SystemError(deviceName_.c_str());
        Close();
        return false;
    }
    termios settings{};
    // Raw mode is set on the device end; if its attributes cannot be read, the line keeps its
    // defaults.
    if (tcgetattr(device_, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        tcsetattr(device_, TCSANOW, &settings);
    }
    // Reads on the master, the descriptor Fd returns, then return at once when nothing is waiting.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    struct stat existing {};
    // lstat rather than stat, so a dangling link left from an earlier run is still found and
    // replaced.
    if (lstat(linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            error = linkPath + " exists and is not a symbolic link; not replacing it";
            Close();
            return false;
        }
        if (unlink(linkPath.c_str()) != 0) {
            error = SystemError(linkPath.c_str());
            Close();
            return false;
        }
    }
    if (symlink(deviceName_.c_str(), linkPath.c_str()) != 0) {
        error = SystemError(linkPath.c_str());
        Close();
        return false;
    }
    // Recorded only here, so a Close after an earlier failure never unlinks a file this call did
    // not create.
    linkPath_ = linkPath;
    return true;
}

void PtyPort::Close()
{
    if (!linkPath_.empty()) {
        char target[PATH_MAX];
        const ssize_t length = readlink(linkPath_.c_str(), target, sizeof target - 1);
        // A link that now points somewhere else is left in place.
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == deviceName_)
            unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (device_ >= 0)
        ::close(device_);
    if (master_ >= 0)
        ::close(master_);
    device_ = master_ = -1;
}

}  // namespace kov::sim
