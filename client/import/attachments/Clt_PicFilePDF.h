#pragma once
// 浏览PDF文件: a PDF attachment read in memory and shown whole pages first, then at 100 % once
// it has loaded (also after 刷新).
#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>

#include "client/import/attachments/PicFileViewer.h"

namespace qv {

class TFrm_Clt_PicFilePDF : public TFrm_Clt_PicFileViewer {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFilePDF(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFilePDF() override;

    QPdfDocument Document;
    QPdfView* dxPDFViewer1 = nullptr;
    QLabel* LB_Waiting = nullptr;  // "正在打开文件，请稍候......." while a document opens

    void dxPDFViewer1DocumentLoaded();

protected:
    void ClearView() override;
    void ShowDocumentContent(const QByteArray& bytes) override;

private:
    QByteArray bytes_;
    QBuffer buffer_;
};

}  // namespace qv
