#pragma once
// The start of a client benchmark: its options ("--runs 5 --receipts 200000 …", each a whole
// number), the Qt application on the offscreen platform unless one is chosen, libcurl and the
// program's texts ready, and the median of the measured runs.
#include <QApplication>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv::bench {

struct IntOption {
    const char* name;  // "--runs"
    int64_t* value;
    int64_t least;     // smaller values are raised to this
};

// The application of a benchmark: stdout by lines, the offscreen platform unless one is
// chosen, libcurl and the program's texts ready.
class ClientBenchApp {
public:
    ClientBenchApp(int& argc, char** argv);
    QApplication app;

private:
    static int& Prepared(int& argc);
};

// Reads the options into their values; false (after printing the usage line) on anything else.
bool ParseOptions(int argc, char** argv, const std::vector<IntOption>& options, const char* usage);

// Parses the options, starts the application and runs `bench`; the exit code is 0 when it
// returns 0, 1 when it returns anything else and 2 on bad options.
int RunClientBench(int argc, char** argv, const std::vector<IntOption>& options, const char* usage,
                   const std::function<int()>& bench);

double Median(std::vector<double> v);

}  // namespace qv::bench
