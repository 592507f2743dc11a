#pragma once
// Files for the file-format tests: a scratch folder that is gone when the test
// ends, and a file's bytes read or written whole.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

inline std::string contents(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file below `root` (folders as "name/"), with its bytes: a tree
// compared before and after shows any change, and any file left behind.
inline std::map<std::string, std::string> treeContents(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_directory())
            tree[name + "/"];
        else
            tree[name] = contents(entry.path());
    }
    return tree;
}

// While it lives, no file of this process can grow beyond `bytes`: a write
// past it fails (EFBIG) as on a full disk, in the middle of a file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// A fresh folder in the system's temporary folder, named after `name` and a
// random number, removed with everything in it at the end of its scope.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A path of exactly `bytes` bytes below `base`, whose folders (all but its
// last name) are made: a file there stands at the limit of the path length
// when `bytes` is that limit.  The names are 200 bytes long, the last at least 10.
inline std::filesystem::path pathOfLength(const std::filesystem::path& base, std::size_t bytes)
{
    std::filesystem::path parent = base;
    while (parent.string().size() + 1 + 200 + 1 + 10 < bytes) {
        parent /= std::string(200, 'p');
        std::filesystem::create_directory(parent);
    }
    return parent / std::string(bytes - parent.string().size() - 1, 'r');
}
