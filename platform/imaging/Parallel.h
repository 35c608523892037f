#pragma once
// Row-parallel loops for pixel work. Results must never depend on the number
// of threads; tests force one thread and compare.
#include <functional>

namespace orv::img {

// Calls body(begin, end) over disjoint row ranges that cover 0..rows-1.
// Jobs of at most grain rows run on the calling thread.
void ParallelRows(int rows, const std::function<void(int begin, int end)>& body, int grain = 16);

// 0 = use every core (default); n >= 1 caps the number of threads.
void SetMaxThreads(int threads);
int MaxThreads();

// Sets a thread cap for the lifetime of the object (tests use 1).
class ScopedMaxThreads {
public:
    explicit ScopedMaxThreads(int threads) : m_previous(MaxThreads()) { SetMaxThreads(threads); }
    ~ScopedMaxThreads() { SetMaxThreads(m_previous); }
    ScopedMaxThreads(const ScopedMaxThreads&) = delete;
    ScopedMaxThreads& operator=(const ScopedMaxThreads&) = delete;
private:
    int m_previous;
};

}  // namespace orv::img
