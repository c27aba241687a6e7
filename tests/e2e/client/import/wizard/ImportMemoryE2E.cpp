// 业主资料 from the real main window with its home page open, against the real server: an import
// of 2 000 owners through the wizard window keeps the client's memory within 50 MB of what it
// was before the run, at every moment of the run and after it. Run on a display of its own
// (xvfb-run), where the web view draws as it does for a user.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWebEngineView>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/CopyTree.h"
#include "tests/support/client/SofficeCsv.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/ProcessStatus.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kRows = 2000;
constexpr double kBoundMb = 50;

double ResidentMb() { return ProcessStatusMb(::getpid(), "VmRSS:"); }

class ImportMemory : public MainWindowTest {
protected:
    ImportMemory() { openMainAtSetUp = false; }
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
        ASSERT_TRUE(qvtest::CopyTree(QString(QV_BIN_DIR) + "/Navigator", programDir.filePath("Navigator")));
        openMain();
    }
    TFrm_XT_Welcome* homePage() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (auto* h = qobject_cast<TFrm_XT_Welcome*>(s->widget())) return h;
        return nullptr;
    }
    QTemporaryDir files;
};

TEST_F(ImportMemory, TwoThousandOwnersThroughTheWizardGrowTheClientByLessThan50Mb) {
    if (IsSkipped()) return;
    // Only on a real display does the web view hand the main thread a frame of the whole page
    // for each change it shows (the test's run under Xvfb).
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(WaitFor([&] { return homePage() && homePage()->PageBuilds() > 0; }, 60000)) << "the home page shows";
    QByteArray csv = "*门牌号,*业主姓名,联系电话\n";
    for (int i = 1; i <= kRows; ++i) csv += QStringLiteral("M-%1,内存业主%1,139%2\n").arg(i).arg(i, 8, 10, QChar('0')).toUtf8();
    QString why;
    const auto book = qvtest::WorkbookFromCsv(files.path(), "owners", csv, "xlsx", &why);
    ASSERT_TRUE(book) << why.toStdString();
    // The page has drawn for a while, as it has when a user starts an import.
    QTest::qWait(1500);

    double before = 0, peak = 0, after = 0;
    int listed = 0;
    bool driven = false, bounded = true;
    OnNextModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrm_Clt_InputData1*>(modal);
        if (!w) return;
        w->ChooseFile(*book);
        if (!WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled() && w->Box_Sheet->count() == 1; }, 60000))
            return w->BitBtn4->click();
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        if (!WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled() && w->PageControl1->currentIndex() == 1; },
                     60000))
            return w->BitBtn4->click();
        before = peak = ResidentMb();
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        // Rows that each grow the client by megabytes would take gigabytes: past the bound the
        // server goes and the web view is hidden, and the rest of the rows fail at once.
        WaitFor(
            [&] {
                peak = std::max(peak, ResidentMb());
                if (bounded && peak - before > kBoundMb) {
                    bounded = false;
                    server->kill();
                    homePage()->CppWebBrowser1->hide();
                }
                return RunningJobCount(w) == 0 && w->isEnabled() && !w->ProgressBar1->isVisible();
            },
            600000);
        after = ResidentMb();
        listed = w->ListView3->topLevelItemCount() + w->ListView2->topLevelItemCount();
        driven = true;
        w->BitBtn4->click();
    });
    QTimer::singleShot(0, command("B_B_Input_GoodsInfo"), &QAction::trigger);
    ASSERT_TRUE(WaitFor([&] { return driven && NoModal(); }, 900000));
    std::printf("resident memory: %.1f MB before the run, %.1f MB at most during it, %.1f MB after it\n", before,
                peak, after);
    EXPECT_EQ(listed, kRows);
    EXPECT_LT(peak - before, kBoundMb) << "during the run";
    EXPECT_LT(after - before, kBoundMb) << "after the run";
    if (bounded) {
        EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE tablecode LIKE 'M-%'"), "2000");
    }
}

}  // namespace
