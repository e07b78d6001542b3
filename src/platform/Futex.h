#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Sleeping on a 32-bit word of this process until another thread changes it and wakes the
// sleepers (Linux futexes). The kernel compares the word and puts the thread to sleep in one step,
// so a waker never takes a lock a sleeper may hold: a thread that must keep time is never held up
// by a lower-priority thread it wakes.
namespace Futex {
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
                  && std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");
// Sleeps while `word` holds `expected`, at most `timeout`. Returns at once when the word differs
// already, and may return early (woken, or a signal): the caller looks at the word again.
void wait(const std::atomic<std::uint32_t> &word, std::uint32_t expected, std::chrono::microseconds timeout);
// Wakes every thread asleep on `word`.
void wakeAll(const std::atomic<std::uint32_t> &word);
} // namespace Futex
