#pragma once
// The style editor "打印资料": a new style of the type chosen in the print
// style window (from the type's sample or an imported template), or the name,
// title, description and default mark of an existing one. Local catalogue
// only: no server request, everything on the main thread.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "client/platform/localdb/PrintCfg.h"

namespace qv {

class TFrm_PR_PrintCfgEdit1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgEdit1(QWidget* owner = nullptr);

    // Set by the caller before exec().
    int OpenMode = 0;  // 0 new, 1 edit EditRow
    int StyleFlag1 = 0;
    int StyleFlag2 = 0;
    QString SourceFile;          // the template to copy; empty: the type's sample
    PrintCfgRow* EditRow = nullptr;  // the caller's row (edit mode); changed in place on save
    std::optional<PrintCfgRow> SavedRow;  // the row written by the last successful save

    QComboBox* ComboBox1;
    QLineEdit *Edit1, *Edit2, *Edit4, *Edit3;
    QCheckBox* CheckBox1;
    QPushButton *BitBtn2, *BitBtn3;

    void FormShow();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool shown_ = false;
};

}  // namespace qv
