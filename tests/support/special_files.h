#pragma once
// Paths that hold no regular file, for the refusals of the readers and the
// writers: a FIFO, a device, a socket, and a guard that frees a reader that a
// FIFO holds, so that a reader which blocks fails its test instead of hanging
// it.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

inline bool makeFifo(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// /dev/null as every Linux system has it (character device 1, 3).  A test
// that names the real one checks afterwards that it is still there.
inline bool devNullIsIntact()
{
    struct stat st {};
    return ::lstat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == ::makedev(1, 3);
}

// A node of the same device as /dev/null, for a test's own use: replacing or
// removing it touches no device of the system.  Only root may make one.
inline bool makeNullDevice(const std::filesystem::path& path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

// The node of a socket, which stays when the socket is closed.
inline bool makeSocket(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// While it lives: once `patience` has passed, opens the writing end of `fifo`
// whenever a reader holds it open (or waits in open()), and closes it again,
// so that the reader sees the end of the file.  released() tells whether it
// had to.
class FifoRelease {
public:
    explicit FifoRelease(std::filesystem::path fifo,
                         std::chrono::milliseconds patience = std::chrono::milliseconds(5000))
        : fifo_(std::move(fifo)), patience_(patience), thread_([this] { run(); })
    {
    }
    ~FifoRelease()
    {
        done_ = true;
        thread_.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;
    bool released() const { return released_; }

private:
    void run()
    {
        const auto until = std::chrono::steady_clock::now() + patience_;
        while (!done_) {
            if (std::chrono::steady_clock::now() >= until) {
                // Opens only while a reader has the FIFO open.
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::filesystem::path fifo_;
    std::chrono::milliseconds patience_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};
