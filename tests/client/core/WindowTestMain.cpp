// gtest main of the window tests: a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "Globals.h"
#include "HttpClient.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::HttpClient::GlobalInit();
    QApplication app(argc, argv);
    qv::InitGlobalTexts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
