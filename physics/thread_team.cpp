#include "thread_team.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Least stack a thread of the team needs: the binning keeps a row of 2001
// doubles on it, and sanitizer builds have far larger frames than that.
constexpr std::size_t kLeastWorkerStack = 256 * 1024;

// The runtime keeps the threads of a region's team for the next region that
// the same thread opens, and lets the surplus go when a smaller team runs; a
// team of one leaves them all.  So a team up to this size needs no thread
// started.
thread_local int pooled = 1;

std::optional<std::size_t> environmentStackSize()
{
    if (std::optional<std::size_t> size = parseStackSize(std::getenv("OMP_STACKSIZE"))) return size;
    return parseStackSize(std::getenv("GOMP_STACKSIZE"));
}

// Attributes of a thread as the runtime starts it: a size the thread library
// refuses is one the runtime drops too, for the default.
bool teamThreadAttributes(pthread_attr_t& attr)
{
    if (pthread_attr_init(&attr) != 0) return false;
    static const std::optional<std::size_t> size = environmentStackSize();
    if (size) pthread_attr_setstacksize(&attr, *size);
    return true;
}

struct ProbeThread {
    pthread_t handle;
    pid_t tid;
    pthread_rwlock_t* gate;
};

void* waitAtGate(void* arg)
{
    ProbeThread& self = *static_cast<ProbeThread*>(arg);
    self.tid = gettid();
    pthread_rwlock_rdlock(self.gate);
    pthread_rwlock_unlock(self.gate);
    return nullptr;
}

// Whether the system still lists the thread: until the kernel has reaped it,
// a moment after it was joined, it counts against the process limit.
bool listed(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d", static_cast<int>(tid));
    return access(path, F_OK) == 0;
}

// Starts up to `wanted` threads as the runtime would, all alive at once, and
// ends them again; how many started.
int startableThreads(int wanted)
{
    pthread_attr_t attr;
    if (!teamThreadAttributes(attr)) return 0;
    std::unique_ptr<ProbeThread[]> threads(new (std::nothrow) ProbeThread[static_cast<std::size_t>(wanted)]);
    if (!threads) {
        pthread_attr_destroy(&attr);
        return 0;
    }
    // Held for writing until all have started; its release wakes them all at once.
    pthread_rwlock_t gate = PTHREAD_RWLOCK_INITIALIZER;
    pthread_rwlock_wrlock(&gate);
    int started = 0;
    while (started < wanted) {
        ProbeThread& t = threads[started];
        t.tid = 0;
        t.gate = &gate;
        if (pthread_create(&t.handle, &attr, waitAtGate, &t) != 0) break;
        ++started;
    }
    pthread_rwlock_unlock(&gate);
    for (int i = 0; i < started; ++i) pthread_join(threads[i].handle, nullptr);
    pthread_rwlock_destroy(&gate);
    pthread_attr_destroy(&attr);

    // The runtime's threads must not meet the probe's, which the process
    // limit may still count: wait (a fraction of a millisecond, as a rule,
    // and never long) until the system lists none of them.
    const timespec pause{0, 20000};
    for (int i = 0, waited = 0; i < started && waited < 5000; ++waited) {
        while (i < started && !listed(threads[i].tid)) ++i;
        if (i < started) nanosleep(&pause, nullptr);
    }
    return started;
}

} // namespace

std::optional<std::size_t> parseStackSize(const char* text)
{
    if (!text) return std::nullopt;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // The runtime takes the number as strtoull does, sign included.
    if (!std::isdigit(static_cast<unsigned char>(*p)) &&
        !((*p == '+' || *p == '-') && std::isdigit(static_cast<unsigned char>(p[1]))))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (errno == ERANGE) return std::nullopt;
    p = end;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    int shift = 10;
    switch (std::tolower(static_cast<unsigned char>(*p))) {
    case 'b': shift = 0; ++p; break;
    case 'k': shift = 10; ++p; break;
    case 'm': shift = 20; ++p; break;
    case 'g': shift = 30; ++p; break;
    default: break;
    }
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '\0') return std::nullopt;
    if (value > (static_cast<unsigned long long>(SIZE_MAX) >> shift)) return std::nullopt;
    return static_cast<std::size_t>(value << shift);
}

std::size_t teamStackSize()
{
    pthread_attr_t attr;
    std::size_t size = 0;
    if (teamThreadAttributes(attr)) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    // No size of its own: the attributes then hold the library's default.
    if (size == 0 && pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

int startableTeam(int wanted)
{
    wanted = std::min(wanted, omp_get_thread_limit());
    if (wanted < 2) return 1;
    static const bool roomyStacks = teamStackSize() >= kLeastWorkerStack;
    if (!roomyStacks) return 1;
    if (wanted <= pooled) return wanted;
    return pooled + startableThreads(wanted - pooled);
}

int pooledTeam()
{
    return pooled;
}

void noteTeamRan(int size)
{
    if (size >= 2) pooled = size;
}
