#pragma once
// The spins the program simulates, written down once: every dispatch on a
// spin, every check of one and every template instance per spin derive from
// this list.  A new spin is one more row (and its intensity function).

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

// X(S, NL, NT): spin S with NL = 2S + 1 levels and NT = NL(NL - 1)/2
// transitions.  A macro so that explicit template instances can be made from
// the same list.
#define TAMRIS_SUPPORTED_SPINS(X) \
    X(1.0f, 3, 3)                 \
    X(1.5f, 4, 6)                 \
    X(2.5f, 6, 15)                \
    X(3.0f, 7, 21)                \
    X(3.5f, 8, 28)                \
    X(4.5f, 10, 45)

struct SupportedSpin {
    float S;
    int NL; // levels
    int NT; // transitions
};

#define TAMRIS_SPIN_ROW(S, NL, NT) SupportedSpin{S, NL, NT},
inline constexpr std::array kSupportedSpins = {TAMRIS_SUPPORTED_SPINS(TAMRIS_SPIN_ROW)};
#undef TAMRIS_SPIN_ROW

// The row of S, compared for equality as the form's single-precision value;
// nullptr for a spin the program does not simulate.
constexpr const SupportedSpin* findSpin(float S)
{
    for (const SupportedSpin& row : kSupportedSpins)
        if (row.S == S) return &row;
    return nullptr;
}

constexpr bool isSupportedSpin(float S)
{
    return findSpin(S) != nullptr;
}

namespace spin_table_detail {
template <int SupportedSpin::*Key, class F, std::size_t... I>
bool dispatch(int value, F&& f, std::index_sequence<I...>)
{
    return ((value == kSupportedSpins[I].*Key
                 ? (f(std::integral_constant<int, kSupportedSpins[I].*Key>{}), true)
                 : false) ||
            ...);
}
} // namespace spin_table_detail

// Calls f(std::integral_constant<int, NL>{}) when NL is the level count of a
// supported spin; false (and no call) otherwise.
template <class F>
bool withLevelCount(int NL, F&& f)
{
    return spin_table_detail::dispatch<&SupportedSpin::NL>(NL, f, std::make_index_sequence<kSupportedSpins.size()>{});
}

// The same over the transition counts.
template <class F>
bool withTransitionCount(int NT, F&& f)
{
    return spin_table_detail::dispatch<&SupportedSpin::NT>(NT, f, std::make_index_sequence<kSupportedSpins.size()>{});
}
