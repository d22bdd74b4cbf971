/*
 * Creates pseudo-terminal pairs, switches terminals to raw mode and writes with back-off, for the
 * relay and the link tests. Open keeps its own slave descriptor and can publish the slave under a
 * symlink. Close removes that link and closes both descriptors.
 */
#include "Pty.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kov::test {

void MakeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    // With VMIN 1 and VTIME 0, a blocking read returns as soon as one byte has arrived.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

bool Pty::Open(const std::string& link) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On a failure here the master may stay open until Close.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (!name) return false;
    slavePath = name;
    slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveKeep < 0) return false;
    MakeRaw(slaveKeep);
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) != 0) return false;
        linkPath = link;
    }
    return true;
}

void Pty::Close() {
    if (!linkPath.empty()) ::unlink(linkPath.c_str());
    linkPath.clear();
    if (slaveKeep >= 0) ::close(slaveKeep);
    if (master >= 0) ::close(master);
    slaveKeep = master = -1;
}

int OpenRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) MakeRaw(fd);
    return fd;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
    int idlePolls = 0;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, 1000);
            // Gives up on a poll error, or on the sixth one-second poll without room. idlePolls is
            // never reset after progress, so timeouts add up over the whole write.
            if ((ready < 0 && errno != EINTR) || (ready == 0 && ++idlePolls > 5)) return false;
        } else {
            // A zero-byte write or any other error also counts as the peer having gone.
            return false;
        }
    }
    return true;
}

}  // namespace kov::test
