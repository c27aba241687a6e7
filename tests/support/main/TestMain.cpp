#include "tests/support/main/TestMain.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef QV_TEST_MAIN_WITH_APP
#include <QApplication>
#endif

#include "tests/support/temproot/TempRoot.h"

namespace qv_test {
__attribute__((weak)) void BeforeApplication() {}
__attribute__((weak)) void AfterApplication() {}
}  // namespace qv_test

namespace {

// Owner-only folders under one temporary root, removed when the program ends (and by the next
// test program when this one was killed): the standard places of settings, data, caches and
// runtime files, and TMPDIR.
class IsolatedPaths {
public:
    IsolatedPaths() : root_("qv-test") {
        if (root_.path().empty()) return;
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path dir = root_.path() / var;
            std::filesystem::create_directory(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            ::setenv(var, dir.c_str(), 1);
        }
        // Temporary files and folders of the tests (and of the servers they start) land here too.
        const std::filesystem::path tmp = root_.path() / "tmp";
        std::filesystem::create_directory(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }

private:
    qv::test::TempRoot root_;
};

}  // namespace

int main(int argc, char** argv) {
    IsolatedPaths paths;
    int result = 0;
    {
#ifdef QV_TEST_MAIN_WITH_APP
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qv_test::BeforeApplication();
        QApplication app(argc, argv);
        qv_test::AfterApplication();
#else
        // As a program on that desktop would run (Qt's application object does the same): the
        // suite's runs under other locales reach every conversion.
        std::setlocale(LC_ALL, "");
        qv_test::BeforeApplication();
        qv_test::AfterApplication();
#endif
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
