#ifndef ARMAFIT_FUZZ_FUZZ_HARNESS_H
#define ARMAFIT_FUZZ_FUZZ_HARNESS_H

// What both fuzzers need around a call: doubles as bit patterns, a failed check that aborts
// with the fuzzer's name, and standard output and standard error caught in a file while the
// call runs.

#include <sanitizer/common_interface_defs.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz_harness
{
    inline const char* fuzzer_name = "fuzzer";
    inline int original_stdout = -1;
    inline int original_stderr = -1; // where reports go while fds 1 and 2 are captured
    inline int capture_fd = -1;      // fds 1 and 2 during a call

    // ensures: the 64 bits of x, unchanged
    inline uint64_t bits_of(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }

    // ensures: the double whose bits are b
    inline double double_of(uint64_t b)
    {
        double x;
        std::memcpy(&x, &b, sizeof x);
        return x;
    }

    // ensures: fds 1 and 2 restored, "<name>: check failed: <what>" on standard error, abort
    [[noreturn]] inline void fail(const char* what)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(original_stdout, 1);
        dup2(original_stderr, 2);
        std::fprintf(stderr, "%s: check failed: %s\n", fuzzer_name, what);
        std::abort();
    }

    // ensures: fail(what) unless ok
    inline void require(bool ok, const char* what)
    {
        if (!ok)
            fail(what);
    }

    // For LLVMFuzzerInitialize: keeps the real fds 1 and 2 and opens an unnamed capture file.
    //   requires: name outlives the run
    //   ensures: sanitizer reports go to the real standard error; aborts if a file fails
    inline void open_capture(const char* name)
    {
        fuzzer_name = name;
        original_stdout = dup(1);
        original_stderr = dup(2);
        // Sanitizer reports must reach the real stderr even while fd 2 is captured.
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(original_stderr)));
        std::string path = std::string("/tmp/") + name + "_stderr_XXXXXX";
        capture_fd = mkstemp(path.data());
        if (original_stdout < 0 || original_stderr < 0 || capture_fd < 0)
            std::abort();
        unlink(path.c_str());
    }

    // Runs fn with fds 1 and 2 pointed at the emptied capture file, then restores them.
    //   requires: open_capture ran
    //   ensures: the number of bytes fn wrote there, or -1 when the file cannot be read
    template <typename F>
    long long bytes_written_by(F fn)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        require(ftruncate(capture_fd, 0) == 0 && lseek(capture_fd, 0, SEEK_SET) == 0,
                "emptying the capture file");
        dup2(capture_fd, 1);
        dup2(capture_fd, 2);
        fn();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(original_stdout, 1);
        dup2(original_stderr, 2);
        struct stat st;
        if (fstat(capture_fd, &st) != 0)
            return -1;
        return static_cast<long long>(st.st_size);
    }
}

#endif
