// Files, folders and addresses handed to the desktop: on a desktop that cannot open one, the
// information box names its path or address, selectable to be copied; on one that opens it,
// nothing is said.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include "client/core/jobs/DesktopOpenBoxes.h"
#include "tests/support/client/TestDesktop.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using qv::test::TestDesktop;

namespace {

// The next box's text and whether it can be selected, answered with its OK button.
struct SeenBox {
    QString text;
    bool selectable = false;
    bool seen = false;
};
std::shared_ptr<SeenBox> WatchNextBox() {
    auto seen = std::make_shared<SeenBox>();
    OnNextModal([seen](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        if (!box) return m->close(), void();
        seen->text = box->text();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen->selectable = label && label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
        seen->seen = true;
        box->accept();
    });
    return seen;
}

}  // namespace

TEST(DesktopOpenBoxes, WhatTheDesktopCannotOpenIsSaidWithItsPathOrAddress) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("InErrorInfo.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("导入失败！行(3)\r\n");
    }
    struct Item {
        DesktopItem kind;
        QString where, said, handedOver;
    };
    const std::vector<Item> items = {
        {DesktopItem::File, file, QStringLiteral("无法打开文件，请用其他程序打开：") + file, file},
        {DesktopItem::Folder, folder.path(), QStringLiteral("无法打开文件夹，请在文件管理器中打开：") + folder.path(),
         folder.path()},
        {DesktopItem::WebAddress, QStringLiteral("https://www.example.com/down/"),
         QStringLiteral("无法打开网址，请复制到浏览器中打开：https://www.example.com/down/"),
         QStringLiteral("https://www.example.com/down/")},
        {DesktopItem::Link, QStringLiteral("http://example.com/a?b=1"),
         QStringLiteral("无法打开网址，请复制到浏览器中打开：http://example.com/a?b=1"), QStringLiteral("http://example.com/a?b=1")},
        {DesktopItem::Link, QStringLiteral("mailto:wuye@example.com"),
         QStringLiteral("无法打开邮件地址，请在邮件程序中写信给：wuye@example.com"), QStringLiteral("mailto:wuye@example.com")},
    };
    // Without an opener the desktop says no at once; an opener that finds no program says so
    // when it ends, after the hand-over was taken.
    for (const auto kind : {TestDesktop::NoOpener, TestDesktop::OpenerFindsNoProgram}) {
        for (const Item& item : items) {
            SCOPED_TRACE((kind == TestDesktop::NoOpener ? "no opener: " : "no program: ") + item.said.toStdString());
            TestDesktop desktop(kind);
            auto box = WatchNextBox();
            EXPECT_EQ(OpenOnDesktop(item.kind, item.where), kind != TestDesktop::NoOpener);
            ASSERT_TRUE(WaitFor([&] { return box->seen; }, 60000));
            EXPECT_EQ(box->text, item.said);
            EXPECT_TRUE(box->selectable) << "the path or address is there to be copied";
            if (kind != TestDesktop::NoOpener) {
                EXPECT_EQ(desktop.opened(), QStringList{item.handedOver});
            }
        }
    }
}

TEST(DesktopOpenBoxes, WhatTheDesktopOpensIsHandedOverOnceAndNothingIsSaid) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("业主资料导入模板.xls"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TestDesktop desktop(TestDesktop::OpenerOpensIt);
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            ++boxes;
            m->close();
        }
    });
    watch.start(10);
    EXPECT_TRUE(OpenOnDesktop(DesktopItem::File, file));
    EXPECT_TRUE(OpenOnDesktop(DesktopItem::WebAddress, QStringLiteral("https://www.example.com/")));
    ASSERT_TRUE(WaitFor([&] { return desktop.opened().size() == 2 && TestDesktop::OpenersEnded(); }, 60000));
    QTest::qWait(100);
    // The two openers run side by side: either may note its argument first.
    QStringList opened = desktop.opened();
    opened.sort();
    EXPECT_EQ(opened, (QStringList{file, QStringLiteral("https://www.example.com/")}));
    EXPECT_EQ(boxes, 0);
}
