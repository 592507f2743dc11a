#pragma once
// A small ext4 file system of 1 KiB blocks, made in a file and mounted on a
// folder for the length of a scope.  Its inodes keep no attributes of their
// own, so all the extended attributes of a file (its access list among them)
// share one block of 1 KiB: a save that needs more room for them than the old
// file had is refused there (No space left on device).  Only root may mount
// one, and only where the system has mkfs.ext4 and loop devices.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

class SmallExt4 {
public:
    // The image and the mount point go into `folder`, a scratch folder.
    explicit SmallExt4(const std::filesystem::path& folder) : root_(folder / "mounted")
    {
        if (::geteuid() != 0) {
            why_ = "mounting a file system needs the tests to run as root";
            return;
        }
        const std::filesystem::path image = folder / "ext4.img";
        std::ofstream(image, std::ios::binary).close();
        std::filesystem::resize_file(image, 4 << 20);
        std::filesystem::create_directory(root_);
        if (!run({"mkfs.ext4", "-q", "-F", "-b", "1024", "-I", "128", "-O", "^has_journal", image.string()})) {
            why_ = "mkfs.ext4 could not make the file system";
            return;
        }
        if (!run({"mount", "-o", "loop", image.string(), root_.string()})) {
            why_ = "the file system could not be mounted (no loop device?)";
            return;
        }
        mounted_ = true;
    }
    ~SmallExt4()
    {
        if (mounted_ && !run({"umount", root_.string()})) ::umount2(root_.c_str(), MNT_DETACH);
    }
    SmallExt4(const SmallExt4&) = delete;
    SmallExt4& operator=(const SmallExt4&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }  // why it is not
    const std::filesystem::path& root() const { return root_; }

private:
    // Runs a system program, its output dropped; true where it succeeded.
    static bool run(const std::vector<std::string>& words)
    {
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Where the system keeps them, whatever the tests' PATH.
        const std::string program = words.front();
        pid_t pid = -1;
        int spawned = ENOENT;
        for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
            const std::string path = dir + program;
            if (::access(path.c_str(), X_OK) != 0) continue;
            spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return false;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::filesystem::path root_;
    bool mounted_ = false;
    std::string why_;
};
