#pragma once
// Small widgets the shell's dialogs share: a label that reports clicks (the
// footer and version labels) and the common footer of the two dialogs.
#include <QLabel>

class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = QString(), QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    // The press is the label's own: passed on, it would drag the borderless dialog under it.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The grey copyright label: a click shows the long footer text.
ClickLabel* MakeCopyrightLabel(QWidget* parent);
// The blue underlined web address: a click opens it in the browser; without
// an address the label is empty and does nothing.
ClickLabel* MakeOfficialUrlLabel(QWidget* parent);

// The frame the connection and login dialogs share: the town picture on the
// left (680 × 518 in all), and on the right a panel whose column holds the
// small top button, the logo and, below, the dialog's own fields.
struct SideDialogFrame {
    QLabel* picture = nullptr;     // "Image1"
    QWidget* panel = nullptr;      // "GridPanel1"
    QVBoxLayout* column = nullptr;
    QToolButton* topButton = nullptr;  // "SpeedButton1"
    QLabel* logo = nullptr;        // "Image2"
};
SideDialogFrame BuildSideDialogFrame(QDialog* dialog);
// The field grid below the logo: its distance from the logo and between rows.
QGridLayout* AddFieldGrid(QVBoxLayout* column, int spacingAbove, int rowSpacing);
// The two buttons "BitBtn1" and "BitBtn2" side by side.
void AddButtonRow(QVBoxLayout* column, QWidget* panel, const QString& okText, QPushButton** ok, QPushButton** cancel);
// A password box: what is typed shows as "*", one per character.
void MakePasswordBox(QLineEdit* edit);
// The footer at the bottom of the column: copyright and web address.
void AddDialogFooter(QVBoxLayout* column, QWidget* panel, ClickLabel** copyright, ClickLabel** officialUrl);

}  // namespace qv
