#pragma once
// What a reader or writer of a file returns: success, or the reason of the
// failure in words the window can show as they stand (which file, what is
// wrong).

#include <optional>
#include <string>
#include <utility>

struct Status {
    std::string error; // empty on success

    bool ok() const { return error.empty(); }
    static Status success() { return {}; }
    static Status failure(std::string why) { return Status{std::move(why)}; }
};

template <class T>
struct Result {
    std::optional<T> value; // set on success
    std::string error;      // the reason otherwise

    bool ok() const { return value.has_value(); }
    static Result success(T v) { return Result{std::move(v), {}}; }
    static Result failure(std::string why) { return Result{std::nullopt, std::move(why)}; }
};
