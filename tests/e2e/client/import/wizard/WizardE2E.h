#pragma once
// What the import wizard's tests against the real server share: workbooks made by LibreOffice
// (the test is skipped without it), a program folder of its own for the logs and exports, the
// workbook chosen through the file dialog, the result lists, and the day's error log read back.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "tests/support/client/OpenAnswer.h"
#include "tests/support/client/SofficeCsv.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

// The texts of a result list, top to bottom.
inline QStringList Lines(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

// The path typed into the file dialog's name box and Enter, again until the dialog closes;
// then the workbook's read on its job until the window is back.
inline void Choose(TFrm_Clt_InputData1& w, const QString& path) {
    ASSERT_TRUE(ChooseFileThrough(w.SpeedButton1, path));
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }, 60000));
}
// 下一步 on page 1: the sheet is read on a job, then page 2 shows.
inline void NextToMapping(TFrm_Clt_InputData1& w) {
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }, 60000));
}
inline bool RunEnded(TFrm_Clt_InputData1& w) {
    return RunningJobCount(&w) == 0 && w.isEnabled() && !w.ProgressBar1->isVisible();
}

class WizardE2E : public LoggedInServerTest {
protected:
    // A test's own SetUp returns at once when this failed or skipped (HasFatalFailure, IsSkipped).
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
        savedExeDir = gExeDir;
        gExeDir = programDir.path();
    }
    void TearDown() override {
        gExeDir = savedExeDir;
        LoggedInServerTest::TearDown();
    }
    QString workbook(const QString& name, const char* csv, const QString& format = QStringLiteral("xls")) {
        QString why;
        const auto made = qvtest::WorkbookFromCsv(files.path(), name, csv, format, &why);
        EXPECT_TRUE(made) << why.toStdString();
        return made.value_or(QString());
    }
    // The lines of today's error log (UTF-16 after its byte order mark); none when there is no log.
    QStringList errorLogLines() {
        QFile f(programDir.filePath("ErrorLog/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray raw = f.readAll().mid(2);  // byte order mark
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        return text.split("\r\n", Qt::SkipEmptyParts);
    }

    QTemporaryDir programDir, files;
    QString savedExeDir;
};

}  // namespace qv::test
