#pragma once
// Pseudo-terminals for the link tests: a master held by the test and a raw slave reachable by path.

#include <string>

namespace kov::test {

struct Pty {
    int master = -1;
    int slaveKeep = -1;  // held open so the master never reads EIO while the peer reopens the slave
    std::string slavePath;
    std::string linkPath;

    // Opens a new pair; when linkPath is given, the slave is also reachable as that symlink.
    bool Open(const std::string& link = {});
    void Close();
    ~Pty() { Close(); }
};

// Puts a terminal into raw 8-bit mode without echo or flow control.
void MakeRaw(int fd);

// Opens a terminal device (for instance the simulator's slave) raw and non-blocking; -1 on failure.
int OpenRaw(const std::string& path);

// Writes everything, waiting when the terminal is full; false when the peer went away.
bool WriteAll(int fd, const char* data, std::size_t length);

}  // namespace kov::test
