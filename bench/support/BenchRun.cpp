/*
 * Parses whole-number options, brings up the Qt application and runs the benchmark body, turning
 * its result into an exit code. Options are checked first, so a usage error returns before any
 * application exists.
 */
#include "bench/support/BenchRun.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"

namespace qv::bench {

// Called from the initialiser of `app`, so the platform variable is set before QApplication reads
// it; in the constructor's body it would come too late.
int& ClientBenchApp::Prepared(int& argc) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    HttpClient::GlobalInit();
    return argc;
}

ClientBenchApp::ClientBenchApp(int& argc, char** argv) : app(Prepared(argc), argv) { InitGlobalTexts(); }

bool ParseOptions(int argc, char** argv, const std::vector<IntOption>& options, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        const auto it = std::find_if(options.begin(), options.end(),
                                     [&](const IntOption& o) { return std::strcmp(o.name, argv[i]) == 0; });
        if (it == options.end() || i + 1 >= argc) return std::fprintf(stderr, "usage: %s\n", usage), false;
        char* end = nullptr;
        const long long v = std::strtoll(argv[++i], &end, 10);
        // Refuses text without a number and trailing characters such as "7x"; a 0 where the least
        // is 1 passes and becomes 1.
        if (end == argv[i] || *end != '\0') return std::fprintf(stderr, "usage: %s\n", usage), false;
        *it->value = std::max<int64_t>(it->least, v);
    }
    return true;
}

int RunClientBench(int argc, char** argv, const std::vector<IntOption>& options, const char* usage,
                   const std::function<int()>& bench) {
    if (!ParseOptions(argc, argv, options, usage)) return 2;
    ClientBenchApp start(argc, argv);
    return bench() == 0 ? 0 : 1;
}

// Sorts its own copy. An even count takes the upper middle value: four runs give index 2, the
// third smallest.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace qv::bench
