// The replacement of every form of the global operator new and delete. They
// sit on malloc and free, which AddressSanitizer intercepts, so its checks
// keep working: new and delete stay paired because both forms are ours.
#include "tests/FailingAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace orv::test {

namespace {

thread_local std::uint64_t t_countdown = 0;

bool ThisAllocationFails() {
    if (t_countdown == 0) return false;
    return --t_countdown == 0;
}

void* Allocate(std::size_t size) { return std::malloc(size ? size : 1); }

// Over-aligned blocks sit inside a larger malloc block (not every C runtime
// has aligned_alloc); the pointer malloc gave is kept just before the
// aligned address, for the aligned deletes.
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
    if (size > SIZE_MAX - a - sizeof(void*)) return nullptr;
    void* raw = std::malloc(size + a + sizeof(void*));
    if (!raw) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    void* aligned = reinterpret_cast<void*>((start + a - 1) / a * a);
    static_cast<void**>(aligned)[-1] = raw;
    return aligned;
}

void FreeAligned(void* p) {
    if (p) std::free(static_cast<void**>(p)[-1]);
}

void* AllocateOrThrow(std::size_t size) {
    if (ThisAllocationFails()) throw std::bad_alloc();
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t align) {
    if (ThisAllocationFails()) throw std::bad_alloc();
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void FailAllocation(std::uint64_t nth) { t_countdown = nth; }
bool AllocationFailurePending() { return t_countdown != 0; }

}  // namespace orv::test

using orv::test::AllocateAligned;
using orv::test::FreeAligned;

void* operator new(std::size_t size) { return orv::test::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return orv::test::AllocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return orv::test::AllocateAlignedOrThrow(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return orv::test::AllocateAlignedOrThrow(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return orv::test::ThisAllocationFails() ? nullptr : orv::test::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return orv::test::ThisAllocationFails() ? nullptr : orv::test::Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return orv::test::ThisAllocationFails() ? nullptr : AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return orv::test::ThisAllocationFails() ? nullptr : AllocateAligned(size, align);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
