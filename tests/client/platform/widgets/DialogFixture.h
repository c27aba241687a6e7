#pragma once
// A borderless dialog as the connection dialog is made: a picture that drags it, an address, a
// port and the connect button in a chain of Enter, shown at a place of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "client/platform/widgets/FramelessDialog.h"

struct DialogFixture : ::testing::Test {
    qv::FramelessDialog dlg;
    QLabel* picture = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
    QPushButton* connectButton = nullptr;

    void SetUp() override { show(QSize(680, 518), QPoint(100, 100)); }

    void show(const QSize& size, const QPoint& at) {
        auto* lay = new QVBoxLayout(&dlg);
        picture = new QLabel(QStringLiteral("图片"), &dlg);
        address = new QLineEdit(&dlg);
        port = new QLineEdit(&dlg);
        connectButton = new QPushButton(QStringLiteral("连接服务器(&O)"), &dlg);
        lay->addWidget(picture);
        lay->addWidget(address);
        lay->addWidget(port);
        lay->addWidget(connectButton);
        dlg.addDragHandle(picture);
        dlg.setEnterChain({address, port, connectButton});
        dlg.resize(size);
        dlg.move(at);
        dlg.show();
        // On a loaded display the window manager can take seconds to map it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));
    }

    void send(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};
