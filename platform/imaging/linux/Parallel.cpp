/*
 * Splits a number of rows into half-open ranges and runs a callback on them in one shared TBB
 * arena, rebuilt when the thread cap changes.
 */
#include "platform/imaging/Parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace orv::img {

namespace {
std::atomic<int> g_maxThreads{0};
std::mutex g_arenaMutex;
std::unique_ptr<tbb::task_arena> g_arena;
int g_arenaThreads = -1;

tbb::task_arena& Arena(int threads) {
    std::lock_guard<std::mutex> lock(g_arenaMutex);
    if (!g_arena || g_arenaThreads != threads) {
        // Zero leaves the thread count to TBB.
        g_arena = threads > 0 ? std::make_unique<tbb::task_arena>(threads) : std::make_unique<tbb::task_arena>();
        g_arenaThreads = threads;
    }
    return *g_arena;
}
}  // namespace

void SetMaxThreads(int threads) { g_maxThreads = threads < 0 ? 0 : threads; }
int MaxThreads() { return g_maxThreads; }

// Ranges may run concurrently and in any order, so body must not rely on earlier rows being done.
void ParallelRows(int rows, const std::function<void(int, int)>& body, int grain) {
    if (rows <= 0) return;
    if (grain < 1) grain = 1;
    const int threads = g_maxThreads;
    // TBB would not split 16 rows at grain 16, so they run inline on the caller.
    if (threads == 1 || rows <= grain) {
        body(0, rows);
        return;
    }
    Arena(threads).execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, rows, grain),
                          [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); });
    });
}

}  // namespace orv::img
