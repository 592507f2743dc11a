#pragma once
// Grid tables of one site and the record handed to binTents.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Allocator for tables of plain numbers that start as zeros: calloc hands out
// zeroed memory (fresh pages untouched), and default construction leaves it as
// it is.  So allocating a table costs no pass over it, and its pages are first
// touched by the threads of the sweep that fill them, not all by one thread
// before the sweep starts.
template <typename T>
struct ZeroedAllocator {
    static_assert(std::is_trivial<T>::value, "plain numbers only");
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        void* p = std::calloc(count, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <typename U>
    void construct(U*) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ZeroedAllocator<U>&) const noexcept
    {
        return false;
    }
};

// One table of one octant: entry [t][x][y] belongs to transition t at the grid
// point (|I|, |J|) = (x, y); entries with x + y > n stay 0 and are never read.
template <typename T>
class OctantTable {
public:
    // Sizes the table to nt x (n+1) x (n+1) zeros.  Returns false, leaving the
    // table empty, when that much memory cannot be had.
    bool allocate(int nt, int n) noexcept
    {
        release();
        if (nt < 0 || n < 0) return false;
        const std::size_t side = static_cast<std::size_t>(n) + 1;
        const std::size_t limit = data_.max_size();
        if (side > limit / side || static_cast<std::size_t>(nt) > limit / (side * side)) return false;
        try {
            // data_ is empty here, so this is one fresh, zeroed block.
            data_.resize(static_cast<std::size_t>(nt) * side * side);
        } catch (const std::bad_alloc&) {
            release();
            return false;
        }
        side_ = side;
        return true;
    }
    void release() noexcept
    {
        std::vector<T, ZeroedAllocator<T>>().swap(data_);
        side_ = 0;
    }

    T& operator()(int t, int x, int y) { return data_[index(t, x, y)]; }
    const T& operator()(int t, int x, int y) const { return data_[index(t, x, y)]; }
    bool empty() const { return data_.empty(); }
    // True when the table holds nt transitions of a grid of quality n.
    bool holds(int nt, int n) const
    {
        return nt >= 0 && n >= 0 && side_ == static_cast<std::size_t>(n) + 1 &&
               data_.size() >= static_cast<std::size_t>(nt) * side_ * side_;
    }

private:
    std::size_t index(int t, int x, int y) const
    {
        return (static_cast<std::size_t>(t) * side_ + static_cast<std::size_t>(x)) * side_ +
               static_cast<std::size_t>(y);
    }
    std::size_t side_ = 0;
    std::vector<T, ZeroedAllocator<T>> data_;
};

// Frequencies are kept in double precision: a float holds a 900 MHz transition
// only to the nearest 64 Hz, which turns a narrow powder pattern into a comb.
using FrequencyTable = OctantTable<double>;
using IntensityTable = OctantTable<float>;

// The eight tables of one site: frequencies (vav*) and intensities (Spp*) of
// the octants ++, +-, -+ and -- of the upper hemisphere.
struct OctantGrids {
    FrequencyTable vav, vavpm, vavmp, vavmm;
    IntensityTable Spp, Spppm, Sppmp, Sppmm;

    // allOctants false sizes only the ++ tables, which is all a site whose
    // sweep covers one octant reads.  Returns false when memory runs out.
    bool allocate(int nt, int n, bool allOctants) noexcept
    {
        bool ok = vav.allocate(nt, n) && Spp.allocate(nt, n);
        if (ok && allOctants)
            ok = vavpm.allocate(nt, n) && Spppm.allocate(nt, n) && vavmp.allocate(nt, n) &&
                 Sppmp.allocate(nt, n) && vavmm.allocate(nt, n) && Sppmm.allocate(nt, n);
        if (!ok) release();
        return ok;
    }
    void release() noexcept
    {
        vav.release(); vavpm.release(); vavmp.release(); vavmm.release();
        Spp.release(); Spppm.release(); Sppmp.release(); Sppmm.release();
    }
};

// What every thread of one site's binning region receives; binTents changes
// none of it.  bin and freq hold NP+1 entries, index 0 being no bin.
struct BinTentsData {
    int n;
    std::vector<double>& bin;
    const std::vector<double>& freq;
    int powdercheck;
    const FrequencyTable& vav;
    const IntensityTable& Spp;
    const FrequencyTable& vavpm;
    const IntensityTable& Spppm;
    const FrequencyTable& vavmp;
    const IntensityTable& Sppmp;
    const FrequencyTable& vavmm;
    const IntensityTable& Sppmm;
    int num_threads;
};
