#pragma once
// MuPDF for the test support that draws PDFs and scans them. MuPDF reports
// errors with setjmp/longjmp: a jump out of an fz_try block skips the
// destructors of whatever C++ objects live in it. So every MuPDF call runs
// through mupdf_call(), whose fz_try block holds nothing but the call itself,
// and the objects MuPDF hands out are held by owners that drop them in their
// destructors, outside any fz_try block.

#include <mupdf/fitz.h>

#include <stdexcept>
#include <type_traits>

namespace dalmiro::testing {

// Runs `call` (MuPDF calls on plain pointers and numbers only) inside fz_try;
// a MuPDF error becomes a std::runtime_error thrown after the block ends.
template <typename Call>
auto mupdf_call(fz_context* ctx, const Call& call) -> decltype(call()) {
    using Result = decltype(call());
    static_assert(std::is_void_v<Result> || std::is_trivially_destructible_v<Result>);
    if constexpr (std::is_void_v<Result>) {
        bool failed = false;
        fz_var(failed);
        fz_try(ctx) { call(); }
        fz_catch(ctx) { failed = true; }
        if (failed) throw std::runtime_error(fz_caught_message(ctx));
    } else {
        Result result{};
        bool failed = false;
        fz_var(result);
        fz_var(failed);
        fz_try(ctx) { result = call(); }
        fz_catch(ctx) { failed = true; }
        if (failed) throw std::runtime_error(fz_caught_message(ctx));
        return result;
    }
}

// Owns one MuPDF object and drops it with `Drop` (drop functions never throw).
template <typename T, void (*Drop)(fz_context*, T*)>
class Owned {
public:
    Owned(fz_context* ctx, T* object) : ctx_(ctx), object_(object) {}
    ~Owned() { Drop(ctx_, object_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return object_; }

private:
    fz_context* ctx_;
    T* object_;
};

}  // namespace dalmiro::testing
