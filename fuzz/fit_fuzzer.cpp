// Accepted calls of min_wrapper under hostile input. Every input decodes into one valid call
// (orders, switches, a short series, starting values of any bit pattern), and each call must:
// return 1.0, write nothing outside params[0 .. k+1], report sigma and a value that one
// evaluation at the reported parameters reproduces bit for bit, keep a start that is NaN or
// outside [-1e102, 1e102] exactly, give the same bits again and on another thread, and write
// nothing to standard output or standard error. A failed check aborts, which libFuzzer records
// as a crash. The first call gets a params block of exactly k + 2 doubles, so AddressSanitizer
// reports any access outside it; the others get guard values around it.
//
// Input layout (fuzz/make_corpus.py writes the same):
//   byte 0  p = byte % 5            byte 1  q = byte % 5
//   bytes 2, 3, 4  has_mean, has_drift, has_quadratic, as they stand
//   byte 5  n = 1 + byte % 64       bytes 6 .. 9  reserved, int32 little-endian
//   then n observations and k starting values, each 8 bytes of a little-endian double;
//   bytes past the end of the input read as zero.

#include "armafit.h"
#include "fit/fit_context.h"
#include "fit/parameter_layout.h"
#include "fuzz_harness.h"
#include "model/objectives.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

using fuzz_harness::bits_of;
using fuzz_harness::double_of;
using fuzz_harness::fail;
using fuzz_harness::require;

namespace
{
    const int guard_count = 4;
    const uint64_t guard_bits = 0x7ff4deadbeef0badULL; // a NaN no computation produces

    struct fit_call
    {
        int32_t p, q, reserved, n;
        unsigned char has_mean, has_drift, has_quadratic;
        std::vector<double> series;
        std::vector<double> starts; // k of them
    };

    // Equal bits, or both NaN: the contract of the reported block against a fresh evaluation.
    bool same_value(double a, double b)
    {
        return bits_of(a) == bits_of(b) || (a != a && b != b);
    }

    struct reader
    {
        const uint8_t* data;
        size_t size;
        size_t at;

        uint8_t byte()
        {
            return at < size ? data[at++] : 0;
        }

        uint64_t word(int bytes)
        {
            uint64_t w = 0;
            for (int i = 0; i < bytes; ++i)
                w |= uint64_t{byte()} << (8 * i);
            return w;
        }
    };

    fit_call decode(const uint8_t* data, size_t size)
    {
        reader in{data, size, 0};
        fit_call c;
        c.p = in.byte() % 5;
        c.q = in.byte() % 5;
        c.has_mean = in.byte();
        c.has_drift = in.byte();
        c.has_quadratic = in.byte();
        c.n = 1 + in.byte() % 64;
        c.reserved = static_cast<int32_t>(static_cast<uint32_t>(in.word(4)));
        for (int32_t t = 0; t < c.n; ++t)
            c.series.push_back(double_of(in.word(8)));
        const int64_t k = armafit::param_count(c.p, c.q, c.has_mean, c.has_drift,
                                               c.has_quadratic);
        for (int64_t i = 0; i < k; ++i)
            c.starts.push_back(double_of(in.word(8)));
        return c;
    }

    // params[0 .. k+1] after one call in a block of exactly that size.
    std::vector<double> call_exact(const fit_call& c, int32_t reserved)
    {
        std::vector<double> params(c.starts);
        params.resize(c.starts.size() + 2, double_of(guard_bits));
        const double result = min_wrapper(c.p, c.q, reserved, c.series.data(), c.n,
                                          params.data(), c.has_mean, c.has_drift,
                                          c.has_quadratic);
        require(bits_of(result) == bits_of(1.0), "an accepted call returns 1.0");
        return params;
    }

    // params[0 .. k+1] after one call; the guards on both sides are checked here.
    std::vector<double> call_once(const fit_call& c, int32_t reserved)
    {
        const size_t k = c.starts.size();
        std::vector<double> buffer(k + 2 + 2 * guard_count, double_of(guard_bits));
        double* params = buffer.data() + guard_count;
        std::copy(c.starts.begin(), c.starts.end(), params);
        const double result = min_wrapper(c.p, c.q, reserved, c.series.data(), c.n, params,
                                          c.has_mean, c.has_drift, c.has_quadratic);
        require(bits_of(result) == bits_of(1.0), "an accepted call returns 1.0");
        for (int i = 0; i < guard_count; ++i)
        {
            require(bits_of(buffer[i]) == guard_bits, "nothing written before params[0]");
            require(bits_of(buffer[guard_count + k + 2 + i]) == guard_bits,
                    "nothing written after params[k+1]");
        }
        return std::vector<double>(params, params + k + 2);
    }

    bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (bits_of(a[i]) != bits_of(b[i]))
                return false;
        return true;
    }

    // Runs fn with fds 1 and 2 pointed at an empty file and fails if anything was written.
    template <typename F>
    void without_output(F fn)
    {
        const long long written = fuzz_harness::bytes_written_by(fn);
        require(written >= 0, "reading the capture file");
        if (written > 0)
        {
            char text[512];
            const ssize_t got = pread(fuzz_harness::capture_fd, text, sizeof text - 1, 0);
            text[got > 0 ? got : 0] = '\0';
            std::fprintf(stderr, "fit_fuzzer: written during the call:\n%s\n", text);
            fail("nothing is written to standard output or standard error");
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::open_capture("fit_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fit_call c = decode(data, size);
    const size_t k = c.starts.size();

    std::vector<double> first, second, other_thread;
    without_output([&] {
        first = call_exact(c, c.reserved);
        second = call_once(c, c.reserved);
        // reserved is ignored, so any value must give the same bits.
        std::thread worker([&] { other_thread = call_once(c, ~c.reserved); });
        worker.join();
    });
    require(same_bits(first, second), "the same call gives the same bits a second time");
    require(same_bits(first, other_thread), "the same call gives the same bits on another thread");

    bool start_rejected = false;
    for (double s : c.starts)
        start_rejected = start_rejected || !(s >= -1e102 && s <= 1e102);
    if (start_rejected)
        for (size_t i = 0; i < k; ++i)
            require(bits_of(first[i]) == bits_of(c.starts[i]),
                    "a start that is NaN or out of bounds comes back unchanged");

    // One evaluation at the reported parameters must give the reported sigma and value.
    armafit::fit_context& ctx = armafit::current_fit_context();
    armafit::load_fit_context(ctx, c.p, c.q, c.series.data(), c.n, c.has_mean, c.has_drift,
                              c.has_quadratic);
    armafit::column_vector x(static_cast<long>(k));
    for (size_t i = 0; i < k; ++i)
        x(static_cast<long>(i)) = first[i];
    const double value = armafit::neg_log_likelihood(x);
    require(same_value(first[k], ctx.sigma), "reported sigma belongs to the reported parameters");
    require(same_value(first[k + 1], value), "reported value belongs to the reported parameters");
    return 0;
}
