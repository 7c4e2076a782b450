#include "same_file.h"

#include "read/input_error.h"
#include "read/quoted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace armafit_cli
{
    namespace
    {
        // Whether the two are one file that writing one would spoil for the other.
        bool same_file(const struct stat& a, const struct stat& b)
        {
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
        }

        // The components of path between its slashes, empty ones left out.
        std::vector<std::string> components(const std::string& path)
        {
            std::vector<std::string> parts;
            size_t start = 0;
            while (start <= path.size())
            {
                size_t slash = path.find('/', start);
                if (slash == std::string::npos)
                    slash = path.size();
                if (slash > start)
                    parts.push_back(path.substr(start, slash - start));
                start = slash + 1;
            }
            return parts;
        }

        // The path of the file that writing path would create: its longest leading part that
        // is a directory resolved by realpath (so the kernel's reading of links and ".."),
        // then the rest, which does not exist, with "." and ".." taken out as written.
        std::string normalised_path(const std::string& path)
        {
            const std::vector<std::string> parts = components(path);
            const std::string base = path[0] == '/' ? "/" : "./";
            for (size_t keep = parts.size() + 1; keep-- > 0;)
            {
                std::string head = base;
                for (size_t i = 0; i < keep; ++i)
                    head += parts[i] + "/";
                struct stat status;
                char resolved[PATH_MAX];
                if (stat(head.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                    !realpath(head.c_str(), resolved))
                    continue;
                std::vector<std::string> rest;
                for (size_t i = keep; i < parts.size(); ++i)
                    if (parts[i] == ".." && !rest.empty())
                        rest.pop_back();
                    else if (parts[i] != "." && parts[i] != "..")
                        rest.push_back(parts[i]);
                std::string normal = resolved;
                for (const std::string& part : rest)
                    normal += (normal.back() == '/' ? "" : "/") + part;
                return normal;
            }
            return path; // not even the working directory resolves: compared as written
        }

        // What an output names: the file that exists there, or the path it would create.
        struct output_identity
        {
            bool exists = false;
            struct stat status = {};
            std::string normal; // when it does not exist
        };

        output_identity identity_of(const std::string& path)
        {
            output_identity id;
            id.exists = stat(path.c_str(), &id.status) == 0;
            if (!id.exists)
                id.normal = normalised_path(path);
            return id;
        }

        // A file that exists is never one that does not: writing the one leaves the other's
        // name free, and a dangling symbolic link is replaced, not followed.
        bool same_output(const output_identity& a, const output_identity& b)
        {
            if (a.exists != b.exists)
                return false;
            return a.exists ? same_file(a.status, b.status) : a.normal == b.normal;
        }
    }

    void refuse_same_file(const std::string& input, const std::vector<output_path>& outputs)
    {
        struct stat in, standard_output, st;
        const bool input_known =
            input == "-" ? fstat(STDIN_FILENO, &in) == 0 : stat(input.c_str(), &in) == 0;
        const std::string input_name = input == "-" ? "standard input" : "the input " + quoted(input);
        const bool stdout_known = fstat(STDOUT_FILENO, &standard_output) == 0;
        // `>> data.csv` would append the fits to the data while they are read.
        if (input_known && stdout_known && S_ISREG(standard_output.st_mode) &&
            same_file(in, standard_output))
            throw input_error("standard output is " + input_name + "; refusing to write over it");
        for (const output_path& out : outputs)
        {
            if (out.path.empty() || stat(out.path.c_str(), &st) != 0)
                continue; // a file that does not exist yet is no other file
            if (input_known && same_file(in, st))
                throw input_error(out.option + " " + quoted(out.path) + " is " + input_name +
                                  "; refusing to write over it");
            // Replacing that file would leave standard output writing to a file with no name.
            if (stdout_known && S_ISREG(standard_output.st_mode) && same_file(standard_output, st))
                throw input_error(out.option + " " + quoted(out.path) +
                                  " is the file standard output goes to; name another");
        }
        std::vector<const output_path*> given;
        std::vector<output_identity> ids;
        for (const output_path& out : outputs)
            if (!out.path.empty())
            {
                given.push_back(&out);
                ids.push_back(identity_of(out.path));
            }
        for (size_t j = 1; j < given.size(); ++j)
            for (size_t i = 0; i < j; ++i)
                if (same_output(ids[i], ids[j]))
                    throw input_error(given[j]->option + " " + quoted(given[j]->path) +
                                      " is the file of " + given[i]->option + " " +
                                      quoted(given[i]->path) +
                                      "; one would replace the other: name two files");
    }
}
