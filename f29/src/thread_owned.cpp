/*
 * Keeps the Windows fiber-local slot calls behind thread_owned out of the header; on other systems
 * it compiles to nothing.
 */
#include "thread_owned.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace dalmiro::f29::detail {
namespace {

// ThreadHeld's virtual destructor lets this one callback delete a holder of any T.
void WINAPI delete_held(void* held) { delete static_cast<ThreadHeld*>(held); }

}  // namespace

bool new_thread_slot(unsigned long& slot) {
    slot = FlsAlloc(delete_held);
    return slot != FLS_OUT_OF_INDEXES;
}

ThreadHeld* thread_slot_value(unsigned long slot) { return static_cast<ThreadHeld*>(FlsGetValue(slot)); }

// On true the slot owns `value`; on false the caller still does.
bool set_thread_slot_value(unsigned long slot, ThreadHeld* value) { return FlsSetValue(slot, value) != 0; }

}  // namespace dalmiro::f29::detail
#endif
