#pragma once
// 浏览word、rtf、txt、htm、html文件: a word-processing or text attachment in a read-only rich-text
// view; the format by the attachment's "filetype" (upper-cased), read by the guarded readers of
// client/platform/documents. Another type shows nothing.
#include <QTextEdit>
#include <variant>

#include "client/import/attachments/PicFileViewer.h"
#include "client/platform/documents/HtmlText.h"
#include "client/platform/documents/RichText.h"

namespace qv {

enum class DocFormat { None, Doc, Docx, Rtf, Txt, Html };
DocFormat DocFormatOf(const QString& filetype);

class TFrm_Clt_PicFileDoc : public TFrm_Clt_PicFileViewer {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileDoc(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFileDoc() override;

    QTextEdit* dxRichEditControl1 = nullptr;
    doc::GuardedTextDocument* Document() const { return document_; }

protected:
    void ClearView() override;
    void BeforeLoad() override;
    void PrepareContent(const QByteArray& bytes) override;  // job thread
    void ShowDocumentContent(const QByteArray& bytes) override;

private:
    doc::GuardedTextDocument* document_ = nullptr;
    DocFormat format_ = DocFormat::None;
    // What the job thread read: plain text, HTML text or paragraphs, and why it stopped early.
    std::variant<std::monostate, QString, doc::RichText> prepared_;
    QString preparedError_;
};

}  // namespace qv
