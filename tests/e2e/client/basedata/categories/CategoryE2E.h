#pragma once
// The category windows against the real application server, driven as a user
// drives them (clicks, double clicks, keys, the popup menu, the message boxes),
// with a recording proxy between client and server that shows which requests
// a step sent, or that it sent none.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QTreeWidgetItem>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/basedata/categories/Clt_TreeEdit1.h"
#include "client/basedata/categories/Clt_TreeList.h"
#include "tests/support/client/FakeServer.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/e2e/RecordingProxy.h"

namespace qv::test {

// Answers the message boxes that open, in order, and keeps their texts. A box
// beyond the answers given is closed with its escape button and recorded, so
// an unexpected box never blocks a test.
class Boxes {
public:
    Boxes();
    // The answers of the next boxes (Ok for information boxes).
    void answer(std::vector<QMessageBox::StandardButton> answers);
    std::vector<QString> texts;  // every box seen, in order
    int unexpected = 0;          // boxes beyond the answers
    void clear() {
        texts.clear();
        unexpected = 0;
    }

private:
    QTimer timer_;
    std::deque<QMessageBox::StandardButton> answers_;
};

// The node of this caption, anywhere in the tree; nullptr when there is none.
QTreeWidgetItem* NodeNamed(TFrm_Clt_TreeList& list, const QString& name);
// Its record's id (-1 for none).
int IdOf(const QTreeWidgetItem* node);
// Clicks a node (its parents are expanded first, as the user would open them).
void ClickNode(TFrm_Clt_TreeList& list, QTreeWidgetItem* node);
void DoubleClickNode(TFrm_Clt_TreeList& list, QTreeWidgetItem* node);
// Opens the tree's popup by a right click and clicks the command in it. False
// when the command is not shown in the popup.
bool RunPopupCommand(TFrm_Clt_TreeList& list, QAction* command);
// The captions of the nodes below `parent` (nullptr: the top level), in order.
std::vector<QString> ChildNames(TFrm_Clt_TreeList& list, QTreeWidgetItem* parent);

class CategoryE2E : public LoggedInServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A tree window shown as the ribbon shows it, its first read done.
    std::unique_ptr<TFrm_Clt_TreeList> openTree(const QString& table, const QString& keyField, bool pick = false);
    // Waits until the window's read (or any job of it) has ended.
    bool idle(TFrm_Clt_TreeList& list);
    // Clicks `opener` of the window and runs `body` on the node editor it opens;
    // an editor the body left open is cancelled. False when no editor opened.
    bool withEditor(TFrm_Clt_TreeList& list, QWidget* opener, const std::function<void(TFrm_Clt_TreeEdit1&)>& body);
    // Adds nodes through the editor: each name typed and saved with "保存新增(&S)",
    // the last with "保存退出(&A)". The window reads its tree again afterwards.
    void addNodes(TFrm_Clt_TreeList& list, QWidget* opener, const std::vector<QString>& names);
    // A staff member with these rights, logged in; empty on success.
    QString loginOperator(const std::string& code, const std::vector<std::string>& rights);
    std::string scalar(const std::string& sql) { return server->scalar(sql); }

    std::unique_ptr<RecordingProxy> proxy;
    Boxes boxes;
};

// Types into an edit as the keyboard does (the old text selected and replaced).
void TypeInto(QLineEdit* edit, const QString& text);

}  // namespace qv::test
