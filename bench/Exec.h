#pragma once

// Starting the commands a benchmark needs (helpers, mounts, the programs it
// times) with fork and exec, without a shell.

#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

// In a forked child: replaces it with argv[0] (searched on PATH) and its
// arguments; a child that cannot start it ends with 127, as a shell's would.
[[noreturn]] inline void execArgv(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

} // namespace bench
