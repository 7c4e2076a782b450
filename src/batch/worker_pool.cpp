#include "worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace armafit
{
    namespace batch
    {
        // The indices [next, end) of one call that are still to start; taken from the front.
        struct task_range
        {
            const std::function<void(int64_t)>* body = nullptr;
            int64_t next = 0;
            int64_t end = 0;
            int64_t running = 0;
            int64_t finished = 0;
            std::vector<char> done;      // run_in_order only: which indices have finished
            std::exception_ptr error;    // of the lowest index that threw so far
            int64_t error_index = 0;
            bool stop_after_error = false; // run_in_order: start nothing beyond it
            // run_in_order: no index at or beyond this starts, so that results waiting for
            // their delivery stay few however slow the delivery is.
            int64_t window_end = INT64_MAX;
            int64_t order = 0; // of its adding, among all the pool's ranges
        };

        namespace
        {
            void remove_range(std::deque<std::shared_ptr<task_range>>& queue, const task_range* r)
            {
                for (auto it = queue.begin(); it != queue.end(); ++it)
                    if (it->get() == r)
                    {
                        queue.erase(it);
                        return;
                    }
            }

            // The first range of queue with an index that may start now, or null.
            std::shared_ptr<task_range> ready_range(const std::deque<std::shared_ptr<task_range>>& queue)
            {
                for (const std::shared_ptr<task_range>& r : queue)
                    if (r->next < r->end && r->next < r->window_end)
                        return r;
                return nullptr;
            }

            // Takes the next index of r, a range of queue, and runs it with the lock released;
            // records its end under the lock again. r is held by value: taking its last index
            // removes it from queue.
            //   requires: l holds pool.lock, r is ready
            void run_one(worker_pool& pool, std::deque<std::shared_ptr<task_range>>& queue,
                         const std::shared_ptr<task_range> r, std::unique_lock<std::mutex>& l)
            {
                const int64_t i = r->next++;
                if (r->next >= r->end)
                    remove_range(queue, r.get());
                ++r->running;
                l.unlock();
                std::exception_ptr error;
                try
                {
                    (*r->body)(i);
                }
                catch (...)
                {
                    error = std::current_exception();
                }
                l.lock();
                --r->running;
                ++r->finished;
                if (!r->done.empty())
                    r->done[static_cast<size_t>(i)] = 1;
                if (error && (!r->error || i < r->error_index))
                {
                    r->error = error;
                    r->error_index = i;
                    if (r->stop_after_error && r->end > i + 1)
                    {
                        r->end = std::max(r->next, i + 1);
                        if (r->next >= r->end)
                            remove_range(queue, r.get());
                    }
                }
                if (r->done.empty())
                    pool.task_done.notify_all();
                else if (error || (r->running == 0 && r->next >= r->end))
                    // The caller of run_in_order looks for finished jobs every millisecond;
                    // waking it for each one would cost a switch of threads per job.
                    pool.delivery_ready.notify_all();
            }

            void work(worker_pool& pool)
            {
                std::unique_lock<std::mutex> l(pool.lock);
                while (true)
                {
                    std::shared_ptr<task_range> r;
                    std::deque<std::shared_ptr<task_range>>* queue = nullptr;
                    pool.work_ready.wait(l, [&] {
                        if (!pool.subtasks.empty())
                            r = pool.subtasks.front(), queue = &pool.subtasks;
                        else if ((r = ready_range(pool.jobs)))
                            queue = &pool.jobs;
                        return pool.stopping || r != nullptr;
                    });
                    if (!r)
                        return;
                    run_one(pool, *queue, r, l);
                }
            }

            void add_range(worker_pool& pool, std::deque<std::shared_ptr<task_range>>& queue,
                           const std::shared_ptr<task_range>& r)
            {
                r->order = pool.ranges_added++;
                queue.push_back(r);
                pool.work_ready.notify_all();
                // A thread waiting for its own subtasks may help with these.
                pool.task_done.notify_all();
            }
        }

        worker_pool::worker_pool(int threads)
        {
            const int count = std::max(threads, 1);
            workers.reserve(static_cast<size_t>(count));
            try
            {
                for (int t = 0; t < count; ++t)
                    workers.emplace_back(work, std::ref(*this));
            }
            catch (...)
            {
                // A thread that could not start must not leave the started ones running.
                {
                    std::lock_guard<std::mutex> g(lock);
                    stopping = true;
                }
                work_ready.notify_all();
                for (std::thread& w : workers)
                    w.join();
                throw;
            }
        }

        worker_pool::~worker_pool()
        {
            {
                std::lock_guard<std::mutex> g(lock);
                stopping = true;
            }
            work_ready.notify_all();
            for (std::thread& w : workers)
                w.join();
        }

        void parallel_for(worker_pool& pool, int64_t count, const std::function<void(int64_t)>& body)
        {
            if (count <= 0)
                return;
            std::unique_lock<std::mutex> l(pool.lock);
            // While jobs wait, every thread has a whole job to take: fanning out would only
            // leave this one idle at the end, waiting for the subtask another took.
            if (count == 1 || ready_range(pool.jobs))
            {
                l.unlock();
                std::exception_ptr first;
                for (int64_t i = 0; i < count; ++i)
                {
                    try
                    {
                        body(i);
                    }
                    catch (...)
                    {
                        if (!first)
                            first = std::current_exception();
                    }
                }
                if (first)
                    std::rethrow_exception(first);
                return;
            }
            const std::shared_ptr<task_range> r = std::make_shared<task_range>();
            r->body = &body;
            r->end = count;
            add_range(pool, pool.subtasks, r);
            while (r->finished < count)
            {
                // Its own first, then those added since: an older range holds the siblings
                // of the task that waits here, and taking one would put a whole sibling on
                // this thread's stack until it ends, however soon its own subtasks end.
                std::shared_ptr<task_range> next;
                for (const std::shared_ptr<task_range>& s : pool.subtasks)
                    if (s == r || s->order > r->order)
                    {
                        next = s;
                        break;
                    }
                if (next)
                    run_one(pool, pool.subtasks, next, l);
                else
                    pool.task_done.wait(l);
            }
            if (r->error)
                std::rethrow_exception(r->error);
        }

        void run_in_order(worker_pool& pool, int64_t count, const std::function<void(int64_t)>& job,
                          const std::function<void(int64_t)>& deliver, const wait_callback& waiting,
                          int interval_ms)
        {
            if (count <= 0)
                return;
            const std::shared_ptr<task_range> r = std::make_shared<task_range>();
            r->body = &job;
            r->end = count;
            r->done.assign(static_cast<size_t>(count), 0);
            r->stop_after_error = true;
            const int64_t window = std::max<int64_t>(1024, 64 * int64_t{pool.threads()});
            r->window_end = window;
            typedef std::chrono::steady_clock clock;
            const clock::duration interval = std::chrono::milliseconds(std::max(interval_ms, 1));
            const clock::duration poll = std::min<clock::duration>(interval, std::chrono::milliseconds(1));
            clock::time_point last_call = clock::now();
            int64_t delivered = 0;
            std::unique_lock<std::mutex> l(pool.lock);
            add_range(pool, pool.jobs, r);
            try
            {
                while (delivered < count)
                {
                    if (r->error && r->error_index == delivered)
                        std::rethrow_exception(r->error);
                    if (r->done[static_cast<size_t>(delivered)])
                    {
                        l.unlock();
                        deliver(delivered);
                        l.lock();
                        ++delivered;
                        r->window_end = delivered + window;
                        // Held-back workers are woken once a quarter of the window is free,
                        // not on every delivery, which would have them fight over the lock.
                        if (r->next < r->end && r->window_end - r->next == window / 4)
                            pool.work_ready.notify_all();
                    }
                    else
                        pool.delivery_ready.wait_for(l, poll);
                    // On time even while deliveries keep coming.
                    if (waiting && clock::now() - last_call >= interval)
                    {
                        const int64_t finished = r->finished;
                        l.unlock();
                        waiting(finished, delivered);
                        l.lock();
                        last_call = clock::now();
                    }
                }
            }
            catch (...)
            {
                // No job may outlive the call: they use what the caller owns.
                if (!l.owns_lock())
                    l.lock();
                remove_range(pool.jobs, r.get());
                r->end = r->next;
                pool.delivery_ready.wait(l, [&] { return r->running == 0; });
                throw;
            }
        }
    }
}
