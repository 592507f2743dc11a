#pragma once
// Paths that hold no regular file, for the readers' refusals: a FIFO, and a
// guard that frees a reader that a FIFO holds, so that a reader which blocks
// fails its test instead of hanging it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

inline bool makeFifo(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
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
