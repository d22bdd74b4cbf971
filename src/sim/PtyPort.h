#pragma once
// The simulator's end of the serial line: a pseudo-terminal whose device is reachable through a
// symbolic link at a path the user names. The simulator keeps the device open itself, so the host
// may open and close it as often as it likes.

#include <string>

namespace kov::sim {

class PtyPort {
public:
    PtyPort() = default;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;
    ~PtyPort();

    // Opens the pseudo-terminal (raw, 8 bits, no echo) and links linkPath to its device, replacing a
    // stale link (but never another kind of file). False with a message on failure.
    bool Open(const std::string& linkPath, std::string& error);
    // Removes the link (when it still points to this device) and closes everything.
    void Close();

    int Fd() const { return master_; }
    const std::string& DeviceName() const { return deviceName_; }

private:
    int master_ = -1;
    int device_ = -1;
    std::string deviceName_;
    std::string linkPath_;
};

}  // namespace kov::sim
