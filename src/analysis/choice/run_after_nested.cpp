/*
 * Runs a body for each index, in a plain loop or through run_each, and gives it a wait function
 * that blocks until the indices it depends on have ended. The bodies share one flag per index, one
 * mutex guarding the flags and one condition variable signalled as a body ends. In the plain loop
 * the indices go upwards, so wait finds its flags set already.
 */
#include "run_after_nested.h"

#include "analysis/cancellation.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace armafit
{
    namespace analysis
    {
        void run_after_nested(int64_t count, const std::function<std::vector<int64_t>(int64_t)>& before,
                              const std::function<void(int64_t, const std::function<void()>&)>& body,
                              const index_runner& run_each)
        {
            std::mutex lock;
            std::condition_variable finished;
            // char rather than bool, since mark binds a reference to one element, which
            // vector<bool> cannot give.
            std::vector<char> done(static_cast<size_t>(count), 0);
            auto one = [&](int64_t i) {
                // Done however the body ends, so that a cancelled one holds up no other.
                struct mark
                {
                    std::mutex& lock;
                    std::condition_variable& finished;
                    char& done;
                    ~mark()
                    {
                        std::lock_guard<std::mutex> l(lock);
                        done = 1;
                        finished.notify_all();
                    }
                } on_exit{lock, finished, done[static_cast<size_t>(i)]};
                const std::function<void()> wait = [&] {
                    std::unique_lock<std::mutex> l(lock);
                    for (int64_t j : before(i))
                        while (!done[static_cast<size_t>(j)])
                            // An index whose cancel check threw before its body began is
                            // never marked; the check, asked again, stops this one too.
                            if (finished.wait_for(l, std::chrono::milliseconds(10)) ==
                                std::cv_status::timeout)
                            {
                                // Released so that other bodies can mark their end during the
                                // check; if it throws, this index is still marked on the way out.
                                l.unlock();
                                check_cancel();
                                l.lock();
                            }
                };
                body(i, wait);
            };
            if (run_each)
                run_each(count, one);
            else
                for (int64_t i = 0; i < count; ++i)
                    one(i);
        }
    }
}
