// Critical sections: a recursive mutex behind Win32's record, made on first use when the
// record was only zeroed. Interlocked operations: sequentially consistent atomics.
#include "win/kernel/sync.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kvt {
namespace {

using SectionLock = std::recursive_mutex;

// Backs each critical section with a heap-allocated recursive mutex whose pointer sits in the
// record's DebugInfo field. Enter and TryEnter fetch that mutex here, lock it, then write the
// owner and the recursion count, which Leave checks and undoes before unlocking. If two threads
// meet a zeroed record at once, one compare-exchange wins; the loser's fresh mutex is freed and it
// uses the winner's, which the failed exchange put in current. The Interlocked functions are
// separate and keep no state beyond the caller's variable.
SectionLock* section_lock(LPCRITICAL_SECTION section) {
    auto* slot = reinterpret_cast<std::atomic<void*>*>(&section->DebugInfo);
    void* current = slot->load(std::memory_order_acquire);
    if (current) return static_cast<SectionLock*>(current);
    auto fresh = std::make_unique<SectionLock>();
    if (slot->compare_exchange_strong(current, fresh.get(), std::memory_order_acq_rel))
        return fresh.release(); // owned by the record until DeleteCriticalSection
    return static_cast<SectionLock*>(current);
}

HANDLE current_owner() {
    return reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
}

void set_owner(LPCRITICAL_SECTION section, HANDLE owner) {
    __atomic_store_n(&section->OwningThread, owner, __ATOMIC_RELEASE);
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

KVT_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                          DWORD dwSpinCount) {
    *lpCriticalSection = {};
    lpCriticalSection->LockCount = -1;
    lpCriticalSection->SpinCount = dwSpinCount;
    // The record now owns the mutex through a bare pointer, and DeleteCriticalSection takes it
    // back. The old DebugInfo is overwritten unread, so a live record must be deleted before it is
    // initialised again.
    lpCriticalSection->DebugInfo = std::make_unique<kvt::SectionLock>().release();
    return TRUE;
}

KVT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    kvt::section_lock(lpCriticalSection)->lock();
    // Owner and count are written only after the lock is held, so two entering threads cannot both
    // update them.
    kvt::set_owner(lpCriticalSection, kvt::current_owner());
    ++lpCriticalSection->RecursionCount;
}

KVT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // A thread that already holds the section succeeds again, since the mutex is recursive.
    if (!kvt::section_lock(lpCriticalSection)->try_lock()) return FALSE;
    kvt::set_owner(lpCriticalSection, kvt::current_owner());
    ++lpCriticalSection->RecursionCount;
    return TRUE;
}

// Leaving a section the thread does not hold would be undefined for the mutex; it is ignored.
KVT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // Another thread may be taking the section meanwhile: the owner is read atomically.
    if (__atomic_load_n(&lpCriticalSection->OwningThread, __ATOMIC_ACQUIRE) !=
            kvt::current_owner() ||
        lpCriticalSection->RecursionCount <= 0)
        return;
    // After two nested enters the count is 2: the first leave makes it 1 and keeps the owner, the
    // second makes it 0 and clears it. Clearing must come before the unlock, or a late null could
    // wipe out the next thread's ownership.
    if (--lpCriticalSection->RecursionCount == 0) kvt::set_owner(lpCriticalSection, nullptr);
    kvt::section_lock(lpCriticalSection)->unlock();
}

KVT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    std::unique_ptr<kvt::SectionLock> lock(
        static_cast<kvt::SectionLock*>(lpCriticalSection->DebugInfo));
    *lpCriticalSection = {};
}

KVT_API LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend) {
    // Returns the new value, so 5 gives 6; InterlockedExchangeAdd returns the old one.
    return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

KVT_API LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend) {
    return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

KVT_API LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

KVT_API LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}

KVT_API LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange,
                                               LONG Comperand) {
    // A failed exchange writes the value it found into Comperand, and a successful one leaves it
    // equal to the old value, so both paths return what was there before. With 7 stored, comparing
    // with 7 stores the new value and returns 7; comparing with 4 changes nothing and also returns
    // 7.
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return Comperand;
}
}
