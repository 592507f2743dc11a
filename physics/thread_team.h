#pragma once
// The thread team of a parallel region, sized to the threads that can be
// started now.  The OpenMP runtime ends the whole program when it cannot
// create a thread for a team (a process limit, an address-space limit that
// the stacks overrun), with no error to catch; so every region of the
// program opens through runInTeam, which asks for no thread that could not
// be had a moment before, down to the calling thread alone.

#include <omp.h>

#include <cstddef>
#include <optional>

// A stack size as the OpenMP runtime reads OMP_STACKSIZE and GOMP_STACKSIZE:
// a whole number, then optionally B, K, M or G (either case; K when none),
// blanks around each.  nullopt for anything else, and for a size that does
// not fit in a size_t: the runtime ignores such a text.
std::optional<std::size_t> parseStackSize(const char* text);

// The stack size of the threads that the runtime starts: OMP_STACKSIZE, else
// GOMP_STACKSIZE, when the text is a size that a thread may have, else the
// default of the thread library.
std::size_t teamStackSize();

// Threads of the calling thread's regions, from 1 to wanted: all of them when
// the runtime already holds them from an earlier team; otherwise the missing
// ones are started here, all at once, and as many as could be are counted.
// 1 when the runtime's threads would have too small a stack for the work.
int startableTeam(int wanted);

// Size of the team of the last region that opened on this thread with more
// than one thread, 1 before any: the runtime keeps that team's threads
// between regions.
int pooledTeam();
void noteTeamRan(int size);

// Runs body() on every thread of a team of startableTeam(wanted) threads, the
// caller as thread 0; with one, on the caller alone, outside any region (so
// the body's work-shared loops run whole on it).
template <typename Body>
void runInTeam(int wanted, Body&& body)
{
    const int team = startableTeam(wanted);
    if (team < 2) {
        body();
        return;
    }
    int ran = team;
#pragma omp parallel num_threads(team)
    {
        // The runtime may give fewer than asked (OMP_DYNAMIC, thread limit).
        if (omp_get_thread_num() == 0) ran = omp_get_num_threads();
        body();
    }
    noteTeamRan(ran);
}
