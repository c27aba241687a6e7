#pragma once
// The one main() of every test program. It gives the program its own empty
// configuration, data, cache, runtime and temporary folders (removed at exit),
// so no test reads or leaves anything in the user's home or the system's
// temporary folder, then runs the tests.
//
// A program that needs more before or after its application object exists
// defines these; the main calls them when they are there.
namespace qv_test {
void BeforeApplication();  // e.g. environment of the web engine, libcurl's global init
void AfterApplication();   // e.g. the session's global texts, font substitutes
}  // namespace qv_test
