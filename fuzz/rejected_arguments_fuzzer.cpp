// Rejected calls of min_wrapper: n < 1, a negative order, a null series or a null params, in
// any combination with any other argument. Each must return 0.0, leave params exactly as it
// was, read nothing (the series buffer is shorter than any n the call is given, so a read
// is an AddressSanitizer report) and write nothing to standard output or standard error.
//
// Input layout (fuzz/make_corpus.py writes the same):
//   byte 0  faults = 1 + byte % 31, one bit each: 1 n < 1, 2 p < 0, 4 q < 0,
//           8 series null, 16 params null
//   bytes 1 .. 4, 5 .. 8, 9 .. 12  p, q, n as int32 little-endian, forced into the rejected
//           range for a fault and into the accepted range otherwise
//   bytes 13, 14, 15  the switches;  bytes 16 .. 19  reserved
//   bytes past the end of the input read as zero.

#include "armafit.h"
#include "fuzz_harness.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

using fuzz_harness::bits_of;
using fuzz_harness::double_of;
using fuzz_harness::require;

namespace
{
    const uint64_t guard_bits = 0x7ff4deadbeef0badULL;
    const size_t params_size = 16;
    const size_t series_size = 2;

    uint32_t word(const uint8_t* data, size_t size, size_t at)
    {
        uint32_t w = 0;
        for (size_t i = 0; i < 4; ++i)
            w |= uint32_t{at + i < size ? data[at + i] : uint8_t{0}} << (8 * i);
        return w;
    }

    // Into [INT32_MIN, -1] when rejected, [0, INT32_MAX] otherwise.
    int32_t order(uint32_t raw, bool rejected)
    {
        return static_cast<int32_t>(rejected ? (raw | 0x80000000u) : (raw & 0x7fffffffu));
    }

    // Into [INT32_MIN, 0] when rejected, [1, INT32_MAX] otherwise.
    int32_t length(uint32_t raw, bool rejected)
    {
        const int32_t n = static_cast<int32_t>(raw & 0x7fffffffu);
        if (rejected)
            return raw & 0x80000000u ? INT32_MIN + n : -n;
        return n == 0 ? 1 : n;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::open_capture("rejected_arguments_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned faults = 1 + (size > 0 ? data[0] : 0) % 31;
    const int32_t p = order(word(data, size, 1), faults & 2);
    const int32_t q = order(word(data, size, 5), faults & 4);
    const int32_t n = length(word(data, size, 9), faults & 1);
    const unsigned char has_mean = size > 13 ? data[13] : 0;
    const unsigned char has_drift = size > 14 ? data[14] : 0;
    const unsigned char has_quadratic = size > 15 ? data[15] : 0;
    const int32_t reserved = static_cast<int32_t>(word(data, size, 16));

    std::vector<double> series(series_size, 1.0);
    std::vector<double> params(params_size);
    for (size_t i = 0; i < params_size; ++i)
        params[i] = double_of(guard_bits + i);
    const std::vector<double> before = params;

    double result = 0.0;
    const long long written = fuzz_harness::bytes_written_by([&] {
        result = min_wrapper(p, q, reserved, faults & 8 ? nullptr : series.data(), n,
                             faults & 16 ? nullptr : params.data(), has_mean, has_drift,
                             has_quadratic);
    });
    require(written == 0, "nothing is written to standard output or standard error");

    require(bits_of(result) == 0, "a rejected call returns 0.0");
    require(std::memcmp(params.data(), before.data(), params_size * sizeof(double)) == 0,
            "a rejected call leaves params as it was");
    return 0;
}
