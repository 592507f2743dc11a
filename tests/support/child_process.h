#pragma once
// Parts of a test that run in a child process: under resource limits that
// must not touch the test runner itself, and as an ordinary user when the
// tests run as root, so that permissions and per-user limits are what a user
// meets.
//
// Two forms:
// - runInChild(setup, body): forks and runs `body` in the child.  The child
//   holds only the forking thread, so the body must not start an OpenMP team
//   (the runtime's threads stay behind in the parent).
// - runTestInChild(): starts this test program again with only the current
//   test, in a fresh process, where inTestChild() is true; the test applies its
//   limits itself (applyChildSetup) and does its work.  For bodies that
//   calculate, and for limits such as the address space that the sanitizers'
//   start-up must not meet.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A user id that no real account holds, so that a per-user limit counts
// this test's processes alone: one per test process, as tests run in
// parallel.  Fixed at the first call, so that a forked child drops to the
// user its parent gave the files to.
inline uid_t ordinaryUserId()
{
    static const uid_t id = [] {
        if (const char* inherited = std::getenv("TAMRIS_TEST_CHILD_UID"))
            return static_cast<uid_t>(std::atoi(inherited));
        return static_cast<uid_t>(40000 + ::getpid() % 20000);
    }();
    return id;
}
inline gid_t ordinaryGroupId()
{
    return static_cast<gid_t>(ordinaryUserId());
}
// Who the child runs as: the ordinary user when the tests run as root,
// otherwise the user running them.
inline uid_t childUserId()
{
    return ::geteuid() == 0 ? ordinaryUserId() : ::geteuid();
}
// Another user's id, for files the child's user does not own; only root can
// make such files.
inline uid_t otherUserId()
{
    return childUserId() + 1;
}

// Hands a path (and all below it) to the child's user, so that a child that
// dropped root may work in a scratch folder that root made.
inline void giveToChildUser(const std::filesystem::path& path)
{
    if (::geteuid() != 0) return;
    const uid_t uid = ordinaryUserId();
    const gid_t gid = ordinaryGroupId();
    ::lchown(path.c_str(), uid, gid);
    if (std::filesystem::is_directory(path) && !std::filesystem::is_symlink(path))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            ::lchown(entry.path().c_str(), uid, gid);
}

struct ChildSetup {
    bool ordinaryUser = true;                    // drop root to ordinaryUserId()
    std::vector<std::pair<int, rlim_t>> limits;  // resource, value (soft and hard)
    std::vector<gid_t> groups = {};              // the ordinary user's supplementary groups
};

// In the child: the limits first (as root a raised hard limit would still be
// allowed), then the user, with the groups asked for and no others.  False,
// with errno, when a step failed.
inline bool applyChildSetup(const ChildSetup& setup)
{
    for (const auto& [resource, value] : setup.limits) {
        rlimit limit{value, value};
        if (::setrlimit(resource, &limit) != 0) return false;
    }
    if (setup.ordinaryUser && ::geteuid() == 0) {
        const gid_t gid = ordinaryGroupId();
        if (::setgroups(setup.groups.size(), setup.groups.data()) != 0 || ::setgid(gid) != 0 ||
            ::setuid(ordinaryUserId()) != 0)
            return false;
    }
    return true;
}

// The exit status of a waited-for child, or 128 + the signal that ended it.
inline int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Exit codes of the child that say its set-up failed, not its body.
constexpr int kChildSetupFailed = 125;

inline int runInChild(const ChildSetup& setup, const std::function<int()>& body)
{
    ordinaryUserId();  // fixed here, before the child could fix another
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (!applyChildSetup(setup)) ::_exit(kChildSetupFailed);
        // Whatever happens in the body, the child ends here: an exception
        // that escaped would run the rest of the tests a second time.
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return exitCodeOf(status);
}

inline bool inTestChild()
{
    return std::getenv("TAMRIS_TEST_CHILD") != nullptr;
}

// This test alone, in a new process of this program; its exit status (0:
// the test passed there).  The child's output goes to the test's output.
inline int runTestInChild(const std::vector<std::string>& environment = {})
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string uid = std::to_string(ordinaryUserId());
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::setenv("TAMRIS_TEST_CHILD", "1", 1);
        ::setenv("TAMRIS_TEST_CHILD_UID", uid.c_str(), 1);
        for (const std::string& assignment : environment) ::putenv(const_cast<char*>(assignment.c_str()));
        char* const argv[] = {const_cast<char*>("core_tests"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(kChildSetupFailed);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return exitCodeOf(status);
}
