// Row-parallel loops on a pool of std::threads (there is no TBB for this
// system). The pool starts with the first parallel loop, one worker per core
// beside the calling thread, and lives until the process ends. A loop hands
// out chunks of rows through an atomic counter; the calling thread works
// too, and waits for the last chunk. A loop started from inside a loop (or
// while another thread's loop holds the pool) runs on its own thread: results
// never depend on the number of threads, so that only costs speed.
#include "platform/imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orv::img {

namespace {

std::atomic<int> g_maxThreads{0};
thread_local bool t_inLoop = false;

struct Loop {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int grain = 1;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::exception_ptr error;
    std::mutex errorMutex;

    // Runs chunks until none is left; true when this call finished the last one.
    bool Work() {
        int finished = 0;
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
            const int begin = c * grain, end = std::min(rows, begin + grain);
            try {
                (*body)(begin, end);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!error) error = std::current_exception();
            }
            ++finished;
        }
        return finished > 0 && done.fetch_add(finished) + finished == chunks;
    }
};

// How many times a waiting thread yields before it sleeps.
constexpr int SpinRounds = 2000;

class Pool {
public:
    static Pool& Get() {
        // Never destroyed: workers may still wait on it while the process exits.
        static Pool* pool = new Pool;
        return *pool;
    }

    // Runs the loop on up to helpers workers and the calling thread; false
    // when the pool is busy with another thread's loop.
    bool Run(Loop& loop, int helpers) {
        std::unique_lock<std::mutex> busy(m_runMutex, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loop = &loop;
            m_wanted = std::min<int>(helpers, static_cast<int>(m_workers.size()));
            ++m_generation;
            m_published.store(m_generation, std::memory_order_release);
        }
        m_wake.notify_all();
        t_inLoop = true;
        loop.Work();
        t_inLoop = false;
        // Chunks still running on workers usually end within microseconds:
        // wait for them briefly before sleeping on the condition.
        for (int spin = 0; spin < SpinRounds && loop.done.load(std::memory_order_acquire) != loop.chunks; ++spin)
            std::this_thread::yield();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [&] { return loop.done.load() == loop.chunks && m_active == 0; });
        m_loop = nullptr;
        return true;
    }

    int Workers() const { return static_cast<int>(m_workers.size()); }

private:
    Pool() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < cores; ++i) m_workers.emplace_back([this] { Serve(); });
        for (std::thread& t : m_workers) t.detach();
    }

    void Serve() {
        t_inLoop = true;
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // Loops come in quick succession (one per pass of an effect): look
            // for the next one for a while before sleeping, since waking a
            // sleeping thread costs more than a short pass.
            if (m_generation == seen) {
                lock.unlock();
                for (int spin = 0; spin < SpinRounds && m_published.load(std::memory_order_acquire) == seen; ++spin)
                    std::this_thread::yield();
                lock.lock();
            }
            m_wake.wait(lock, [&] { return m_generation != seen; });
            seen = m_generation;
            if (!m_loop || m_wanted == 0) continue;
            --m_wanted;
            ++m_active;
            Loop* loop = m_loop;
            lock.unlock();
            loop->Work();
            lock.lock();
            --m_active;
            m_finished.notify_all();
        }
    }

    std::vector<std::thread> m_workers;
    std::mutex m_runMutex;  // one loop at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    Loop* m_loop = nullptr;
    int m_wanted = 0;
    int m_active = 0;
    unsigned long long m_generation = 0;
    std::atomic<unsigned long long> m_published{0};  // m_generation, readable without the lock
};

}  // namespace

void SetMaxThreads(int threads) { g_maxThreads = threads < 0 ? 0 : threads; }
int MaxThreads() { return g_maxThreads; }

void ParallelRows(int rows, const std::function<void(int, int)>& body, int grain) {
    if (rows <= 0) return;
    if (grain < 1) grain = 1;
    const int threads = g_maxThreads;
    if (threads == 1 || rows <= grain || t_inLoop) {
        body(0, rows);
        return;
    }
    Pool& pool = Pool::Get();
    const int helpers = threads > 1 ? threads - 1 : pool.Workers();
    if (helpers <= 0) {
        body(0, rows);
        return;
    }
    Loop loop;
    loop.body = &body;
    loop.rows = rows;
    loop.grain = grain;
    loop.chunks = (rows + grain - 1) / grain;
    if (!pool.Run(loop, helpers)) {
        body(0, rows);
        return;
    }
    if (loop.error) std::rethrow_exception(loop.error);
}

}  // namespace orv::img
