#pragma once
// The parts the record editors with a top panel and pages (owners, staff,
// charge items) lay out alike: the top panel with the name, its pinyin code,
// the record's code and a fourth edit, the page "基本信息" that holds the
// other fields, and the label of the last update.
#include <QString>

#include "client/basedata/patterns/EditorLayout.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace qv {

// The top panel "GridPanel1", two label-and-control pairs a row: the name
// "Edit1" (red), 助记码 "Edit2", the code "Edit3" (red, its hint telling that
// an empty one is numbered on a save) and the fourth edit (100 characters).
struct TopCaptions {
    QString name;      // "业主姓名："
    QString codeWord;  // "门牌号": the caption "门牌号：" and its hint
    const char* fourthName;
    QString fourth;    // "联系电话："
    bool fourthRed = false;
};
void MakeTopEdits(QWidget* editor, RequiredLook look, const TopCaptions& captions, QWidget*& panel,
                  QLineEdit*& name, QLineEdit*& namecode, QLineEdit*& code, QLineEdit*& fourth);

// The page control "PageControl1" with the page "TabSheet1": its panel
// "GridPanel2" over a stretch. Returns the panel's form grid for the fields.
QGridLayout* MakeBasicPage(QWidget* editor, QTabWidget*& pages, QWidget*& panel);
// Once filled: the control columns of the panel's `pairs` label-and-control
// pairs take the width, and its page goes in as "基本信息".
void AddBasicPage(QTabWidget* pages, QWidget* panel, int pairs);

// "LB_UpdateLog" of the panel: maroon, hidden until a loaded record shows who
// saved it last.
QLabel* MakeUpdateLogLabel(QWidget* panel);

}  // namespace qv
