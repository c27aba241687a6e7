// The formula editor with real key presses and clicks on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "client/charging/formula/Clt_CalcformulaEdit1.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/main/TestMain.h"

void qv_test::AfterApplication() { qv::InstallFontSubstitutes(); }

using namespace qv;

namespace {

// Types the text key by key, each character (a surrogate pair as one) the text of its key
// press; QTest::keyClicks would pass only Latin-1 characters.
void Type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        const Qt::Key key = ch == QStringLiteral(" ") ? Qt::Key_Space : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, ch, Qt::NoModifier);
        i += n - 1;
    }
}

// The dialog shown (not modal, so the test drives it directly) with the stored formula.
class FormulaEditor : public ::testing::Test {
protected:
    void open(const QString& stored) {
        dlg.RichEdit1->setPlainText(stored);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    QString text() const { return dlg.RichEdit1->toPlainText(); }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Presses 确定 and hands back the text of the box it opened ("" when none opened).
    QString pressOk() {
        box.expect();
        click(dlg.BitBtn1);
        box.timer.stop();
        return box.seen ? box.text : QString();
    }

    TFrm_Clt_CalcformulaEdit1 dlg;
    BoxAnswer box;
};

// A key or click that should have closed the modal dialog did not: fail, and close it so
// the test does not wait in exec() for ever.
void LeaveIfStillOpen(QDialog* d) {
    if (!d->isVisible()) return;
    ADD_FAILURE() << "the dialog is still open";
    d->done(QDialog::Rejected);
}

// The modal widget as the formula editor once it is active (keys reach only the active
// window); else a failure, the widget closed, and nothing.
TFrm_Clt_CalcformulaEdit1* ActiveEditor(QWidget* modal) {
    auto* d = qobject_cast<TFrm_Clt_CalcformulaEdit1*>(modal);
    if (d && QTest::qWaitForWindowActive(d)) return d;
    ADD_FAILURE() << "no active formula editor";
    if (auto* other = qobject_cast<QDialog*>(modal)) other->done(QDialog::Rejected);
    else modal->close();
    return nullptr;
}

}  // namespace

TEST_F(FormulaEditor, CaptionButtonsInTwoRowsAndPanels) {
    open(QStringLiteral("{[(面积+1)*2]}*单价"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("收费公式"));
    const char* names[] = {"SpeedButton19", "SpeedButton35", "SpeedButton21", "SpeedButton9",  "SpeedButton20",
                           "SpeedButton22", "SpeedButton23", "SpeedButton24", "SpeedButton25", "SpeedButton26",
                           "SpeedButton27", "SpeedButton29", "SpeedButton30", "SpeedButton31", "SpeedButton32"};
    const QStringList captions = QStringLiteral("面积 楼层 数量 单价 阶梯金额 + - * / ( ) [ ] { }").split(u' ');
    const auto& buttons = dlg.TokenButtons();
    ASSERT_EQ(buttons.size(), 15u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        QToolButton* b = buttons[i];
        EXPECT_EQ(b->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(b->text(), captions[int(i)]);
        EXPECT_TRUE(dlg.Panel1->isAncestorOf(b));
        const QPoint at = b->mapTo(&dlg, QPoint(0, 0));
        const bool firstRow = i < 5;
        const QPoint first = buttons[firstRow ? 0 : 5]->mapTo(&dlg, QPoint(0, 0));
        EXPECT_EQ(at.y(), first.y()) << names[i];  // one row each
        if (i != 0 && i != 5) {
            EXPECT_GT(at.x(), buttons[i - 1]->mapTo(&dlg, QPoint(0, 0)).x()) << names[i];
        }
        EXPECT_GE(b->width(), b->sizeHint().width()) << names[i];  // the caption fits
    }
    EXPECT_LT(buttons[0]->mapTo(&dlg, QPoint(0, 0)).y(), buttons[5]->mapTo(&dlg, QPoint(0, 0)).y());
    // Panel1 on top, the text below it, Panel2 at the bottom with 确定 left of 取消.
    EXPECT_EQ(dlg.Panel1->y(), 0);
    EXPECT_GE(dlg.RichEdit1->y(), dlg.Panel1->geometry().bottom());
    EXPECT_GE(dlg.Panel2->y(), dlg.RichEdit1->geometry().bottom());
    EXPECT_EQ(dlg.Panel2->geometry().bottom(), dlg.height() - 1);
    EXPECT_EQ(dlg.BitBtn1->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.BitBtn2->text(), QStringLiteral("取消(&C)"));
    EXPECT_TRUE(dlg.Panel2->isAncestorOf(dlg.BitBtn1));
    EXPECT_LT(dlg.BitBtn1->x(), dlg.BitBtn2->x());
    EXPECT_EQ(dlg.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dlg.font().pointSize(), 9);
    EXPECT_EQ(dlg.RichEdit1->maxLength(), 500);
    qv::test::SaveShot(&dlg, QStringLiteral("qv_calcformula_edit"));
}

TEST_F(FormulaEditor, ShowTakesTheTextAndPutsTheCaretAtTheEnd) {
    dlg.Accepted = true;  // left from an earlier use
    open(QStringLiteral("面积*单价"));
    EXPECT_FALSE(dlg.Accepted);
    EXPECT_EQ(dlg.ShownText, QStringLiteral("面积*单价"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.RichEdit1);
    EXPECT_EQ(dlg.RichEdit1->textCursor().position(), 5);
    Type(dlg.RichEdit1, QStringLiteral("+1"));
    EXPECT_EQ(text(), QStringLiteral("面积*单价+1"));
}

TEST_F(FormulaEditor, ButtonsInsertAtTheCaretAndReplaceTheSelection) {
    open(QString());
    Type(dlg.RichEdit1, QStringLiteral("*2"));
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Home);
    click(dlg.SpeedButton19);
    EXPECT_EQ(text(), QStringLiteral("面积*2"));
    EXPECT_EQ(dlg.LastToken, QStringLiteral("面积"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.RichEdit1);
    EXPECT_EQ(dlg.RichEdit1->textCursor().position(), 2);  // after what went in
    // Select the "2" and put the price in its place, then bracket the product.
    QTest::keyClick(dlg.RichEdit1, Qt::Key_End);
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(dlg.RichEdit1->textCursor().selectedText(), QStringLiteral("2"));
    click(dlg.SpeedButton9);
    EXPECT_EQ(text(), QStringLiteral("面积*单价"));
    EXPECT_EQ(dlg.LastToken, QStringLiteral("单价"));
    QTest::keyClick(dlg.RichEdit1, Qt::Key_End);
    click(dlg.SpeedButton27);
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Home);
    click(dlg.SpeedButton26);
    EXPECT_EQ(text(), QStringLiteral("(面积*单价)"));
    // Every other button puts its own caption.
    dlg.RichEdit1->clear();
    for (QToolButton* b : dlg.TokenButtons()) click(b);
    EXPECT_EQ(text(), QStringLiteral("面积楼层数量单价阶梯金额+-*/()[]{}"));
    EXPECT_EQ(dlg.LastToken, QStringLiteral("}"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.RichEdit1);
}

TEST_F(FormulaEditor, AtMostFiveHundredCharactersByTypingPastingAndButtons) {
    open(QString(498, u'1'));
    Type(dlg.RichEdit1, QStringLiteral("234"));
    EXPECT_EQ(text(), QString(498, u'1') + QStringLiteral("23"));

    // A paste takes what fits in place of the selection; the rest is dropped.
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("+面积*单价"));
    QTest::keyClick(dlg.RichEdit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), QString(497, u'1') + QStringLiteral("+面积"));
    QTest::keyClick(dlg.RichEdit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text().size(), 500);

    // A button's caption goes in whole or not at all.
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Backspace);
    click(dlg.SpeedButton20);  // 阶梯金额 does not fit into one place
    EXPECT_EQ(text().size(), 499);
    click(dlg.SpeedButton22);
    EXPECT_EQ(text(), QString(497, u'1') + QStringLiteral("+面+"));
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Return);
    EXPECT_EQ(text().size(), 500);
}

TEST_F(FormulaEditor, LongerTextSetByTheCallerStaysWhole) {
    open(QString(520, u'1'));
    EXPECT_EQ(text().size(), 520);
    Type(dlg.RichEdit1, QStringLiteral("2"));
    EXPECT_EQ(text().size(), 520);  // no more typing
    QTest::keyClick(dlg.RichEdit1, Qt::Key_Backspace);
    EXPECT_EQ(text().size(), 519);
}

TEST_F(FormulaEditor, OkRefusesAnEmptyOrWrongTextAndKeepsIt) {
    struct Case {
        const char* why;
        QString stored;
        int erased;  // Backspace presses before typing
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {"nothing", QString(), 0, QString(), QStringLiteral("收费公式不能为空！")},
        {"only blanks", QString(), 0, QStringLiteral("   "), QStringLiteral("收费公式不能为空！")},
        {"a stored formula emptied", QStringLiteral("面积"), 2, QString(), QStringLiteral("收费公式不能为空！")},
        {"an illegal operator", QString(), 0, QStringLiteral("面积×单价"),
         QStringLiteral("您输入的收费公式含有非法运算符【×】，请重新输入！")},
        {"a bracket not closed", QString(), 0, QStringLiteral("(面积+1"),
         QStringLiteral("您输入的收费公式有误，请重新输入！")},
        {"a stored illegal formula changed", QStringLiteral("面积×单价"), 0, QStringLiteral("+1"),
         QStringLiteral("您输入的收费公式含有非法运算符【×】，请重新输入！")},
    };
    for (const Case& c : cases) {
        TFrm_Clt_CalcformulaEdit1 d;
        d.RichEdit1->setPlainText(c.stored);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (int i = 0; i < c.erased; ++i) QTest::keyClick(d.RichEdit1, Qt::Key_Backspace);
        Type(d.RichEdit1, c.typed);
        const QString before = d.RichEdit1->toPlainText();
        box.expect();
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        box.timer.stop();
        EXPECT_TRUE(box.seen) << c.why;
        EXPECT_EQ(box.text, c.message) << c.why;
        EXPECT_TRUE(d.isVisible()) << c.why;
        EXPECT_FALSE(d.Accepted) << c.why;
        EXPECT_EQ(d.RichEdit1->toPlainText(), before) << c.why;
        // The text keeps the dialog's focus for when the dialog is active again (the offscreen
        // platform activates no window by itself once the box has gone).
        EXPECT_EQ(d.focusWidget(), d.RichEdit1) << c.why;
    }
}

TEST_F(FormulaEditor, UnchangedStoredFormulaIsAcceptedWithoutCheck) {
    open(QStringLiteral("面积×单价"));
    EXPECT_EQ(pressOk(), QString());  // no box
    EXPECT_TRUE(dlg.Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(FormulaEditor, ChangedValidFormulaIsAccepted) {
    open(QStringLiteral("面积*单价"));
    Type(dlg.RichEdit1, QStringLiteral("/(楼层-0.1)"));
    EXPECT_EQ(pressOk(), QString());
    EXPECT_TRUE(dlg.Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(EditFormulaText, AcceptedTextComesBackTrimmed) {
    QWidget owner;
    QString formula = QStringLiteral("面积*单价");
    bool seen = false;
    OnNextModal([&](QWidget* m) {
        auto* d = ActiveEditor(m);
        if (!d) return;
        seen = true;
        EXPECT_EQ(d->parentWidget(), &owner);
        EXPECT_EQ(d->RichEdit1->toPlainText(), QStringLiteral("面积*单价"));
        Type(d->RichEdit1, QStringLiteral("+阶梯金额  "));
        QTest::keyClick(d->RichEdit1, Qt::Key_Home);
        Type(d->RichEdit1, QStringLiteral("  "));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        LeaveIfStillOpen(d);
    });
    EXPECT_TRUE(EditFormulaText(&owner, formula));
    EXPECT_TRUE(seen);
    EXPECT_EQ(formula, QStringLiteral("面积*单价+阶梯金额"));
    EXPECT_TRUE(owner.findChildren<TFrm_Clt_CalcformulaEdit1*>().isEmpty());  // freed
}

TEST(EditFormulaText, CancelEscAndCloseLeaveTheFormula) {
    struct Case {
        const char* why;
        std::function<void(TFrm_Clt_CalcformulaEdit1*)> leave;
    };
    const Case cases[] = {
        {"取消", [](TFrm_Clt_CalcformulaEdit1* d) { QTest::mouseClick(d->BitBtn2, Qt::LeftButton); }},
        {"Esc", [](TFrm_Clt_CalcformulaEdit1* d) { QTest::keyClick(d->RichEdit1, Qt::Key_Escape); }},
        {"close box", [](TFrm_Clt_CalcformulaEdit1* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        QWidget owner;
        QString formula = QStringLiteral("面积*单价");
        bool accepted = true;
        OnNextModal([&](QWidget* m) {
            auto* d = ActiveEditor(m);
            if (!d) return;
            Type(d->RichEdit1, QStringLiteral("+1"));
            c.leave(d);
            accepted = d->Accepted;
            LeaveIfStillOpen(d);
        });
        EXPECT_FALSE(EditFormulaText(&owner, formula)) << c.why;
        EXPECT_FALSE(accepted) << c.why;
        EXPECT_EQ(formula, QStringLiteral("面积*单价")) << c.why;
    }
}
