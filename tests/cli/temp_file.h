#ifndef ARMAFIT_TESTS_CLI_TEMP_FILE_H
#define ARMAFIT_TESTS_CLI_TEMP_FILE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace armafit_test
{
    // A file with the given bytes, removed at the end of the test.
    struct temp_file
    {
        std::string path;
        explicit temp_file(const std::string& bytes)
        {
            char name[] = "/tmp/long_format_XXXXXX";
            const int fd = mkstemp(name);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(fd);
            path = name;
        }
        ~temp_file() { std::remove(path.c_str()); }
    };
}

#endif
