#ifndef ARMAFIT_BATCH_WORKER_POOL_H
#define ARMAFIT_BATCH_WORKER_POOL_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace armafit
{
    namespace batch
    {
        struct task_range;

        // A fixed set of threads that run numbered tasks. Work comes in ranges of indices:
        // the jobs of a batch (one per series), and the subtasks that a job fans out and
        // waits for (the candidate fits of one order selection). Threads take subtasks
        // before jobs, so a job that was started finishes before new ones begin, and a
        // thread that waits for its subtasks runs subtasks meanwhile, never a new job,
        // which keeps the stack flat however many jobs there are. Every task runs wholly
        // on one thread; which thread is left to the scheduler, so a task must not depend
        // on it (each thread has its own fit state, so a fit gives the same bits anywhere).
        struct worker_pool
        {
            // Starts threads workers (at least one).
            explicit worker_pool(int threads);
            // Waits for the tasks that are running, then ends the threads.
            ~worker_pool();
            worker_pool(const worker_pool&) = delete;
            worker_pool& operator=(const worker_pool&) = delete;

            int threads() const { return static_cast<int>(workers.size()); }

            // The rest is the pool's own.
            std::mutex lock;
            std::condition_variable work_ready;     // a range was added
            std::condition_variable task_done;      // a subtask finished, or a range was added
            std::condition_variable delivery_ready; // a job failed, or its range ran dry
            std::deque<std::shared_ptr<task_range>> subtasks;
            std::deque<std::shared_ptr<task_range>> jobs;
            int64_t ranges_added = 0; // numbers the ranges in the order they came
            bool stopping = false;
            std::vector<std::thread> workers;
        };

        // Runs body(i) for every i in [0, count) as subtasks of pool and returns when all
        // have finished; the calling thread (a worker or any other) runs some of them too,
        // and while it waits only subtasks of this call or of calls made after it, so a
        // subtask that fans out again (the origins of a backtest, each with its candidates)
        // never has its thread take up a sibling while it waits for its own. While jobs of
        // the pool wait to start, the calling thread runs them all itself, one after
        // another: the other threads are better used on those jobs. Safe to call from
        // inside a task of the same pool.
        //   throws: the exception of the lowest index whose body threw, after every body
        //           has finished (the others still run)
        void parallel_for(worker_pool& pool, int64_t count, const std::function<void(int64_t)>& body);

        // What run_in_order hands the calling thread while it waits: how many jobs have
        // finished (in any order) and how many were delivered.
        typedef std::function<void(int64_t finished, int64_t delivered)> wait_callback;

        // Runs job(i) for every i in [0, count) as jobs of pool, and calls deliver(i) on the
        // calling thread for i = 0, 1, ... in that order, each as soon as job(i) and every
        // job before it have finished; job(i) leaves its result where deliver(i) finds it.
        // While it waits, the calling thread calls waiting about every interval_ms (never
        // from a worker). The calling thread runs no job itself. No job starts more than
        // max(1024, 64 threads) places after the first that is not delivered yet, so the
        // results that wait for delivery stay few however slow deliver is.
        //   requires: not called from a task of pool
        //   throws:   the exception of the first job (in index order) that threw, or of
        //             deliver or waiting, after the running jobs have finished and with no
        //             further job started; the jobs before it were delivered
        void run_in_order(worker_pool& pool, int64_t count, const std::function<void(int64_t)>& job,
                          const std::function<void(int64_t)>& deliver,
                          const wait_callback& waiting = wait_callback(), int interval_ms = 100);
    }
}

#endif
