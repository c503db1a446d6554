#pragma once

// The coroutine library under one name. libc++ before release 14 (the one Emscripten 3.1 ships)
// has it only as <experimental/coroutine>, in std::experimental; the compiler's own support is the
// same, so routines are written once against `coro::` and build with either library.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif
