// The module wiring: every command of the table is a button of the real
// ribbon or application menu, every registered window belongs to one, and a
// misspelt name cannot be registered.
#include <gtest/gtest.h>

#include <QAction>
#include <stdexcept>

#include "client/core/jobs/Jobs.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// A main window without its load job, so the tests deal with the commands alone.
class QuietMain : public TFrm_Main {
public:
    void StartLoadJob() override {}
};

class Wiring : public ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        gRoleName = QStringLiteral("管理员权限");
        gConnected = gLoggedIn = true;
        // The window is created after the role and login values, so it already finds them when it
        // is built.
        main = std::make_unique<QuietMain>();
        Frm_Main = main.get();
    }
    void TearDown() override {
        // The registered windows outlive a test, so every name of the table is taken out,
        // registered or not, and the home page, which is handled by a name of its own, separately.
        for (const ModuleCommand& c : ModuleCommands()) UnregisterModuleWindow(c.component);
        UnregisterModuleWindow(QString::fromLatin1(kHomePageWindow));
        // Cleared before the window is destroyed, so the global never points to a dead object.
        Frm_Main = nullptr;
        main.reset();
        ProgramFolder::TearDown();
    }
    std::unique_ptr<QuietMain> main;
};

TEST_F(Wiring, EveryCommandOfTheTableIsAButtonOfTheRibbonOrTheMenu) {
    for (const ModuleCommand& c : ModuleCommands())
        EXPECT_NE(main->dxRibbon1->action(c.component), nullptr) << c.component.toStdString() << " " << c.caption.toStdString();
}

TEST_F(Wiring, TheProgramsWiringEnablesExactlyTheCommandsItRegisters) {
    ASSERT_NO_THROW(RegisterShellWindows());
    EXPECT_NE(RegisteredModuleWindow(QString::fromLatin1(kHomePageWindow)), nullptr);
    // The states follow from what is registered, so this has to come after the registration.
    main->UpdateCommandStates();
    int wired = 0;
    for (const ModuleCommand& c : ModuleCommands()) {
        QAction* a = main->dxRibbon1->action(c.component);
        ASSERT_NE(a, nullptr) << c.component.toStdString();
        const bool registered = RegisteredModuleWindow(c.component) != nullptr;
        wired += registered ? 1 : 0;
        EXPECT_EQ(a->isEnabled(), registered) << c.component.toStdString() << " " << c.caption.toStdString();
    }
    // Guards the loop above, which would also pass if nothing were registered and every button
    // were disabled.
    EXPECT_GT(wired, 0);
}

TEST_F(Wiring, PrintConfigurationOpensThePrintStyleWindowModal) {
    ASSERT_TRUE(startDataModule());
    RegisterShellWindows();
    QString caption;
    // Set up before the command runs, because a modal window holds the call until it is closed.
    // The caption is captured by reference and can be compared once the command has returned.
    OnNextModal([&](QWidget* w) {
        caption = w->windowTitle();
        // The window reads its styles on a job when it shows, and keeps itself open until it has.
        EXPECT_TRUE(WaitFor([w] { return RunningJobCount(w) == 0; }));
        w->close();
    });
    main->RunModuleCommand(QStringLiteral("B_T_Dypz"));
    EXPECT_EQ(caption, QStringLiteral("打印配置"));
}

TEST(ModuleRegistry, ANameThatIsNoCommandIsRefusedLoudly) {
    // Near misses of several kinds: an unknown number, wrong case, a trailing blank, nothing at
    // all and the name of a window class. Names must match exactly.
    for (const char* name : {"dxBarLargeButton77", "b_b_baselist", "B_B_BaseList ", "", "TFrm_XT_WarnList"}) {
        const QString component = QString::fromUtf8(name);
        EXPECT_THROW(RegisterModuleWindow(component, ModalModuleWindow([](QWidget*) { return 0; })),
                     std::invalid_argument)
            << name;
        EXPECT_EQ(RegisteredModuleWindow(component), nullptr) << name;
    }
    EXPECT_THROW(RegisterModuleWindow(QStringLiteral("系统字典"), {}), std::invalid_argument);  // a caption, not a name
    // The same empty window function is accepted with a proper name, so the refusal above was due
    // to the name.
    EXPECT_NO_THROW(RegisterModuleWindow(QStringLiteral("B_B_BaseList"), {}));
    // This test has no fixture to tidy up after it, so it removes its own entry.
    UnregisterModuleWindow(QStringLiteral("B_B_BaseList"));
}

}  // namespace
