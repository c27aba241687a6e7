// Stand-ins for the DOC text program: one never ends, one never stops writing. Built twice,
// with QV_STANDIN_FLOOD for the second.
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
#ifdef QV_STANDIN_FLOOD
    static char line[4096];
    for (char& c : line) c = 'x';
    line[sizeof line - 1] = '\n';
    for (;;)
        if (std::fwrite(line, 1, sizeof line, stdout) != sizeof line) return 1;
#else
    std::this_thread::sleep_for(std::chrono::minutes(10));
#endif
    return 0;
}
