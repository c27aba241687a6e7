// quorvel: the desktop client. The application object, then the start-up
// (client/shell/wiring/Startup.h): one copy, the local databases, the data
// module, the connection and login dialogs, the main window.
#include <QApplication>

#include "client/platform/system/HeapUse.h"
#include "client/platform/widgets/QtChinese.h"
#include "client/shell/wiring/Startup.h"

int main(int argc, char** argv) {
    // The web view's frames in mappings of their own, not in holes of the heap.
    qv::UseOwnMappingsForLargeBlocks();
    // The home page's web view shares its GL context; Qt WebEngine asks for it before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt's own dialogs show their dates in Chinese like the rest of the program.
    qv::PrepareChineseSystemLocale();
    QApplication app(argc, argv);
    qv::KeepCNumberConventions();
    // The main window ends the run itself (after its exit job), never the last closed dialog.
    app.setQuitOnLastWindowClosed(false);
    return qv::RunStartup(qv::ProgramStartupSteps());
}
