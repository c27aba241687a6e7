#pragma once
// The one main() of every test program. It gives the program its own empty
// configuration, data, cache and runtime folders (removed at exit), so no
// test reads or leaves settings in the user's home, then runs the tests.
//
// A program that needs more before or after its application object exists
// defines these; the main calls them when they are there.
namespace qv_test {
void BeforeApplication();  // e.g. environment of the web engine, libcurl's global init
void AfterApplication();   // e.g. the session's global texts, font substitutes
}  // namespace qv_test
