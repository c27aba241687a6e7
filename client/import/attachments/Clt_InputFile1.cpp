/*
 * Builds the window that sends many files in one go, each with a code or name taken from its
 * display name as the key to match. It adds the match controls to the inherited list dialog;
 * StartImport checks the input and hands the chosen mode and separator to a job, whose walk over
 * FDM_Master1 posts the files and reports progress through Synchronize.
 */
#include "client/import/attachments/Clt_InputFile1.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

TFrm_Clt_InputFile1::TFrm_Clt_InputFile1(QWidget* owner) : AttachmentListDialog(owner, false) {
    setObjectName(QStringLiteral("Frm_Clt_InputFile1"));
    const QString who = QStringLiteral("业主");
    setWindowTitle(QStringLiteral("导入") + who + QStringLiteral("图文"));
    Label1->setText(QStringLiteral("    说明：通过文件数据快速导入到系统中！如匹配成功，则添加到相应的") + who + QStringLiteral("中！"));
    ListCondition = QStringLiteral("picfileid=0");

    Label2 = new QLabel(QStringLiteral("匹配方式："), this);
    BoxPrintStyle1 = new QComboBox(this);
    BoxPrintStyle1->setObjectName(QStringLiteral("BoxPrintStyle1"));
    BoxPrintStyle1->addItems({who + QStringLiteral("编号"), who + QStringLiteral("名称"), who + QStringLiteral("编号+分隔符"),
                              who + QStringLiteral("名称+分隔符")});
    BoxPrintStyle1->setCurrentIndex(0);
    Label3 = new QLabel(QStringLiteral("分隔符："), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    Label4 = new QLabel(QStringLiteral("新增样品时图片名称作为："), this);
    BoxPrintStyle2 = new QComboBox(this);
    BoxPrintStyle2->setObjectName(QStringLiteral("BoxPrintStyle2"));
    BoxPrintStyle2->addItems({who + QStringLiteral("编号"), who + QStringLiteral("名称")});
    BoxPrintStyle2->setCurrentIndex(1);
    Label4->setVisible(false);
    BoxPrintStyle2->setVisible(false);
    // The match controls stand before the buttons' stretch.
    const int at = TopRow->count() - 1;
    // Each insert shifts what follows, so the offsets count the two spacings as items too: the
    // first spacing takes `at`, Label2 `at + 1`, and the stretch ends up last.
    TopRow->insertSpacing(at, 16);
    TopRow->insertWidget(at + 1, Label2);
    TopRow->insertWidget(at + 2, BoxPrintStyle1);
    TopRow->insertSpacing(at + 3, 12);
    TopRow->insertWidget(at + 4, Label3);
    TopRow->insertWidget(at + 5, Edit1);
    TopRow->insertWidget(at + 6, Label4);
    TopRow->insertWidget(at + 7, BoxPrintStyle2);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_InputFile1::StartImport);
}

// Decides by the words of the chosen entry, not its index, so those words must agree with the
// entries built in the constructor: "业主编号+分隔符" holds both markers and gives CodeSeparator.
MatchMode TFrm_Clt_InputFile1::SelectedMode() const {
    const QString entry = BoxPrintStyle1->currentText();
    const bool code = entry.contains(QStringLiteral("业主编号"));
    const bool separator = entry.contains(QStringLiteral("+分隔符"));
    if (code) return separator ? MatchMode::CodeSeparator : MatchMode::Code;
    return separator ? MatchMode::NameSeparator : MatchMode::Name;
}

void TFrm_Clt_InputFile1::StartImport() {
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowHint(QStringLiteral("请选择图文！"));
        return;
    }
    PostEditedRow();
    const MatchMode mode = SelectedMode();
    if (UsesSeparator(mode) && Edit1->text().isEmpty()) {
        ShowHint(QStringLiteral("分隔符不能为空！"));
        Edit1->setFocus();
        return;
    }
    // Mode and separator are captured by value, so changing the controls while the job runs has no
    // effect on it.
    StartJob(this, [this, mode, separator = Edit1->text()] { AttachmentImportJob(mode, separator); });
}

void TFrm_Clt_InputFile1::AttachmentImportJob(MatchMode mode, const QString& separator) {
    RunLoadJob(steps, [this, mode, separator] {
        // ShowProgress gets 0 with the row count before the walk, 1 after each row, sent or
        // skipped, and 2 after the last.
        Synchronize([this] { ShowProgress(0, FDM_Master1.recordCount()); });
        ImportAttachments(
            FDM_Master1, ReferKind, mode, separator,
            [this](const QString& method, const RequestBody& body) { return PostRequest(NHP_File1, method, body); },
            [this] { Synchronize([this] { ShowProgress(1); }); });
        Synchronize([this] { ShowProgress(2); });
    }, gTextSaving, 0);
}

void RunAttachmentImport(QWidget* mainWindow) {
    // The QPointer turns null if the window is destroyed during exec(), for instance with its
    // parent, and deleting null does nothing.
    QPointer<TFrm_Clt_InputFile1> w = new TFrm_Clt_InputFile1(mainWindow);
    w->ReferKind = 0;
    w->exec();
    delete w.data();
}

}  // namespace qv
