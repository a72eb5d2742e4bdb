#pragma once
// An object each thread owns, made by its first user and deleted as the
// thread ends.
//
// MinGW frees a thread_local object's storage before its destructor runs at
// thread exit (emutls; GCC bug 80816): a thread_local holder crashed every
// thread that had filled it as it ended. On Windows a fiber-local slot holds
// the object instead, and Windows calls the slot's callback when the thread
// ends.

#include <memory>

namespace dalmiro::f29 {

#ifdef _WIN32
namespace detail {

// What a slot holds; the slot's callback deletes it.
struct ThreadHeld {
    virtual ~ThreadHeld() = default;
};

template <typename T>
struct ThreadHolder : ThreadHeld {
    std::unique_ptr<T> object;
};

// A new fiber-local slot; false when Windows has none left.
bool new_thread_slot(unsigned long& slot);
ThreadHeld* thread_slot_value(unsigned long slot);
bool set_thread_slot_value(unsigned long slot, ThreadHeld* value);

}  // namespace detail
#endif

// The calling thread's holder of its T, empty until the caller fills it;
// nullptr when the system cannot give the thread one.
template <typename T>
std::unique_ptr<T>* thread_owned() {
#ifdef _WIN32
    using Holder = detail::ThreadHolder<T>;
    static unsigned long slot = 0;
    static const bool have_slot = detail::new_thread_slot(slot);
    if (!have_slot) return nullptr;
    if (auto* held = static_cast<Holder*>(detail::thread_slot_value(slot))) return &held->object;
    auto held = std::make_unique<Holder>();
    if (!detail::set_thread_slot_value(slot, held.get())) return nullptr;
    return &held.release()->object;
#else
    thread_local std::unique_ptr<T> holder;
    return &holder;
#endif
}

}  // namespace dalmiro::f29
