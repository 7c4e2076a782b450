// What a host can count on whatever it passes: no abort and no text for hostile starts,
// rejected arguments leave params alone, and fits on many threads do not disturb each other.

#include "armafit.h"
#include "fit_reference.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <thread>

using namespace armafit_test;

namespace
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();

    // What the parent learns about one forked child. A status of -1 means no child ran, and
    // WIFEXITED does not take it for a normal exit because its low seven bits are not zero.
    struct child_outcome
    {
        int status;           // as waitpid reports it
        std::string standard_error;
        std::string output;   // what the child wrote to its out file
    };

    // Reads the file from its start, whatever the current position. The rewind matters because
    // parent and child share one file offset after the fork, so the child's writes leave it at the
    // end.
    std::string contents(FILE* f)
    {
        std::string text;
        std::rewind(f);
        char buffer[4096];
        std::size_t got;
        // Appending by count keeps zero bytes, which the raw doubles in the out file are full of.
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, got);
        return text;
    }

    // Runs body in a forked child with its standard error sent to a file, so an abort or a
    // message of the child reaches neither this process nor the test log.
    child_outcome run_in_child(const std::function<void(FILE*)>& body)
    {
        // Both files must exist before the fork, so that the child inherits the same open files
        // the parent reads afterwards.
        FILE* err = std::tmpfile();
        FILE* out = std::tmpfile();
        if (err == nullptr || out == nullptr)
            return {-1, "no temporary file", ""};
        // Output still buffered at the fork would be copied into the child and written a second
        // time by its own flush.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            // Code 90 tells a failed redirection apart from the 0 of a body that ran to its end.
            if (dup2(fileno(err), STDERR_FILENO) < 0)
                _exit(90);
            body(out);
            // _exit runs no exit handlers and flushes nothing, which keeps the test framework's
            // teardown out of the child. What body wrote to out would be lost without these
            // flushes.
            std::cerr.flush();
            std::fflush(nullptr);
            _exit(0);
        }
        int status = -1;
        // The files are read only after the child has ended, when its writes are complete.
        if (pid > 0)
            waitpid(pid, &status, 0);
        child_outcome outcome{status, contents(err), contents(out)};
        std::fclose(err);
        std::fclose(out);
        return outcome;
    }

    // One start vector to try on model m, with one value for each parameter.
    struct start_case
    {
        const char* name;
        model m;
        std::vector<double> start;
    };
}

TEST(robustness, child_runner_captures_standard_error)
{
    // Checks the runner itself: if it lost the child's text, the empty standard error expected in
    // the next test would prove nothing.
    const child_outcome o = run_in_child([](FILE*) { std::cerr << "seen"; });
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
    EXPECT_EQ(o.standard_error, "seen");
}

// dlib would reject such starts with a fatal error, and abort the process at the second one;
// each must instead keep the starts, report the objective there, and say nothing.
TEST(robustness, out_of_range_and_nan_starts_are_kept_every_time_without_abort_or_text)
{
    const std::vector<double> y = short_series();
    const model mean_only{0, 0, 1, 0, 0};
    const model arma11_mean{1, 1, 1, 0, 0};
    const model mean_drift{0, 0, 1, 1, 0};
    // The bad value moves between first, middle and last place, so a check of a single element
    // would not pass them all. Models with one, two and three parameters are included.
    const std::vector<start_case> cases = {
        {"single_above", mean_only, {1e103}},
        {"single_below", mean_only, {-2e102}},
        {"single_plus_inf", mean_only, {infinity}},
        {"single_minus_inf", mean_only, {-infinity}},
        {"single_nan", mean_only, {not_a_number}},
        {"vector_above_last", arma11_mean, {0.1, 0.1, 1e103}},
        {"vector_below_first", arma11_mean, {-2e102, 0.1, 0.5}},
        {"vector_plus_inf_middle", arma11_mean, {0.1, infinity, 0.5}},
        {"vector_nan_first", arma11_mean, {not_a_number, 0.1, 0.5}},
        {"vector_nan_later", arma11_mean, {0.1, 0.1, not_a_number}},
        {"pair_nan_later", mean_drift, {0.5, not_a_number}},
    };
    // All 33 calls (11 cases, 3 rounds) share one child, because the abort would come only at a
    // second fatal error in the same process.
    const int rounds = 3;
    const child_outcome o = run_in_child([&](FILE* out) {
        for (int round = 0; round < rounds; ++round)
            for (const start_case& c : cases)
            {
                double status = 0.0;
                const std::vector<double> params = call_min_wrapper(c.m, y, c.start, &status);
                // The child's memory is not visible to the parent, so results travel through the
                // file: the status, then the parameters, as raw doubles with no length stored.
                std::fwrite(&status, sizeof status, 1, out);
                std::fwrite(params.data(), sizeof(double), params.size(), out);
            }
    });
    ASSERT_TRUE(WIFEXITED(o.status)) << "child ended by signal " << WTERMSIG(o.status);
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
    EXPECT_EQ(o.standard_error, "");
    std::size_t at = 0;
    for (int round = 0; round < rounds; ++round)
        for (const start_case& c : cases)
        {
            // The reader walks the records in the order they were written and takes each length
            // from the expected block, plus one slot for the status.
            const std::vector<double> expected = output_block_at(c.m, y, c.start);
            std::vector<double> got(1 + expected.size());
            // A short file ends the test here, before a partly filled record could be compared.
            ASSERT_LE(at + got.size() * sizeof(double), o.output.size());
            o.output.copy(reinterpret_cast<char*>(got.data()), got.size() * sizeof(double), at);
            at += got.size() * sizeof(double);
            EXPECT_EQ(got[0], 1.0) << c.name;
            // Bit patterns are compared because a kept NaN start is not equal to itself under ==.
            EXPECT_EQ(bits(std::vector<double>(got.begin() + 1, got.end())), bits(expected))
                << c.name << " round " << round;
        }
}

// One call that must be refused. The two flags replace a valid pointer by null, so each of those
// cases has a single fault.
struct rejected_case
{
    const char* name;
    int32_t p;
    int32_t q;
    int32_t n;
    bool null_series;
    bool null_params;
};

// Found by the test framework through argument-dependent lookup; failures then show the case name
// instead of raw bytes.
void PrintTo(const rejected_case& c, std::ostream* os)
{
    *os << c.name;
}

class rejected_arguments : public ::testing::TestWithParam<rejected_case>
{
};

TEST_P(rejected_arguments, return_zero_and_leave_params_untouched)
{
    const rejected_case& c = GetParam();
    const std::vector<double> y = short_series();
    // Enough slots for any model the orders could name, in patterns no fit would write.
    std::vector<double> params = {0.25, -0.0, not_a_number, infinity, 1e-310, 3.0, -7.5, 1e300};
    // Taken as bits, since == would fail on the NaN slot and would miss -0.0 being overwritten
    // with 0.0.
    const std::vector<uint64_t> before = bits(params);
    const double status =
        min_wrapper(c.p, c.q, 0, c.null_series ? nullptr : y.data(), c.n,
                    c.null_params ? nullptr : params.data(), 1, 0, 0);
    EXPECT_EQ(status, 0.0);
    EXPECT_EQ(bits(params), before);
}

// With orders -1 and 2 and the mean term the total is still 2, so a check of the sum alone would
// accept it. The names become parts of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    robustness, rejected_arguments,
    ::testing::Values(rejected_case{"empty_series", 1, 1, 0, false, false},
                      rejected_case{"negative_series_length", 1, 1, -3, false, false},
                      rejected_case{"most_negative_series_length", 0, 0, INT32_MIN, false, false},
                      rejected_case{"negative_ar_order", -1, 1, 10, false, false},
                      rejected_case{"most_negative_ar_order", INT32_MIN, 0, 10, false, false},
                      rejected_case{"negative_ma_order", 1, -1, 10, false, false},
                      rejected_case{"negative_orders_summing_to_a_valid_count", -1, 2, 10, false,
                                    false},
                      rejected_case{"null_series", 1, 1, 10, true, false},
                      rejected_case{"null_params", 1, 1, 10, false, true}),
    [](const ::testing::TestParamInfo<rejected_case>& info) { return info.param.name; });

TEST(robustness, eight_threads_at_once_match_the_serial_results)
{
    struct job
    {
        model m;
        std::vector<double> series;
        std::vector<double> start;
    };
    std::vector<job> jobs;
    for (int i = 0; i < 8; ++i)
    {
        // Even i gives the ARMA(1,1) model with a mean; odd i gives mean and drift with i % 3 as
        // second order: 1, 0, 2, 1 for i = 1, 3, 5, 7.
        const model m = i % 2 == 0 ? model{1, 1, 1, 0, 0} : model{0, i % 3, 1, 1, 0};
        // Every job differs in length (300 up to 979), coefficients, level, scale and seed, so
        // data leaking from one thread to another would change the results.
        const std::vector<double> series =
            simulate_arma11(300 + 97 * i, 0.5 - 0.1 * i, 0.2, i - 3.0, 1.0 + i, 1000 + i);
        std::vector<double> start(static_cast<std::size_t>(param_count(m)), 0.1);
        jobs.push_back({m, series, start});
    }
    std::vector<std::vector<double>> serial;
    for (const job& j : jobs)
    {
        double status = 0.0;
        // The reference results are made before any thread starts, and their status is checked so
        // that a failed fit cannot serve as reference.
        serial.push_back(call_min_wrapper(j.m, j.series, j.start, &status));
        EXPECT_EQ(status, 1.0);
    }
    const int repeats = 4;
    // Sized before the threads start and never resized, so each thread changes only its own
    // element and no lock is needed.
    std::vector<std::vector<std::vector<double>>> concurrent(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread fits its own series repeatedly, interleaved with the others.
            for (int r = 0; r < repeats; ++r)
            {
                double status = 0.0;
                concurrent[i].push_back(
                    call_min_wrapper(jobs[i].m, jobs[i].series, jobs[i].start, &status));
                // A failed call leaves an empty vector, which cannot match the serial result, so
                // the failure is reported by the comparison on the main thread.
                if (status != 1.0)
                    concurrent[i].back().clear();
            }
        });
    // The joins must come before the results are read, and before the locals that the threads hold
    // by reference go away.
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < jobs.size(); ++i)
        for (const std::vector<double>& r : concurrent[i])
            EXPECT_EQ(bits(r), bits(serial[i])) << "thread " << i;
}
