#pragma once
// What the document viewers share: the attachment they show (its stored name and key), the
// manager's own attachment table, the tool bar with 刷新 and 退出, the details panel at the left
// and the load job that fetches the file and hands it to the view. Nothing is ever saved and
// no message is ever shown: a failed fetch or a file the view cannot read leaves it empty.
#include <QByteArray>
#include <QProgressBar>
#include <QTextEdit>
#include <QToolBar>
#include <memory>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/ChildSizeDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QHBoxLayout;

namespace qv {

class TFrm_Clt_PicFileViewer : public ChildSizeDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileViewer(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFileViewer() override;

    QString StoredFileName;
    int PicFileId = 0;
    MemTable* FDM_Master1 = nullptr;  // the manager's table, not a copy
    int ReferKind = 0;                // passed along by the manager, not used
    HttpClient NHP_File1;

    QToolBar* ToolBar1 = nullptr;
    // 首张, 上一张, 下一张, 尾张 and their separator stay hidden.
    QAction *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton6 = nullptr;
    QAction* ToolButton7 = nullptr;  // the separator after them
    QAction* ToolButton5 = nullptr;  // 刷新
    QAction* ToolButton4 = nullptr;  // 退出
    QTextEdit* RichEdit1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // The attachment's "filetype" as the current row gives it.
    QString FileType() const;
    // How many fetches ended (successful or not), for waiting on a load.
    int LoadsDone() const { return loadsDone_; }
    // Why the last file was shown only in part or not at all ("" when it was shown whole).
    QString LastReadError() const { return lastReadError_; }

    void ReloadDocument();
    void LoadDocumentJob();  // job thread
    void SetViewerBusy(bool on, const QString& text);
    std::optional<QByteArray> LoadDocument();  // job thread: the request
    void ShowDocumentDetails();

protected:
    // The view control, placed right of the details panel.
    void SetView(QWidget* view);
    QWidget* View() const { return view_; }
    // Empties the view.
    virtual void ClearView() = 0;
    // Main thread, before each load job starts: what the job needs of the current row.
    virtual void BeforeLoad() {}
    // Job thread: what can be read of the file without the view (decoding, parsing).
    virtual void PrepareContent(const QByteArray& bytes) { Q_UNUSED(bytes); }
    // Main thread: puts the prepared file into the view.
    virtual void ShowDocumentContent(const QByteArray& bytes) = 0;
    virtual void SuspendView(bool on);
    void SetReadError(const QString& why) { lastReadError_ = why; }

    void Opening() override;
    void Closing() override;

private:
    class Steps;
    std::unique_ptr<Steps> steps_;
    QHBoxLayout* body_ = nullptr;
    QWidget* view_ = nullptr;
    int loadsDone_ = 0;
    QString lastReadError_;
};

}  // namespace qv
