/*
 * Turns the bytes of a text or word-processing attachment into the content of a read-only text
 * view. BeforeLoad picks the format from the file type, PrepareContent decodes the bytes without
 * touching a widget, and ShowDocumentContent puts the result into the document. The three steps
 * share format_, prepared_ and preparedError_, so they have to run in that order.
 */
#include "client/import/attachments/Clt_PicFileDoc.h"

#include "client/platform/documents/DocLimits.h"
#include "client/platform/documents/DocText.h"
#include "client/platform/documents/DocxReader.h"
#include "client/platform/documents/RtfReader.h"
#include "client/platform/documents/TextDecode.h"

namespace qv {

// The type is compared without regard to case but with its leading dot: ".Docx" gives Docx, while
// "docx" gives None.
DocFormat DocFormatOf(const QString& filetype) {
    const QString t = filetype.toUpper();
    if (t == QLatin1String(".DOC")) return DocFormat::Doc;
    if (t == QLatin1String(".DOCX")) return DocFormat::Docx;
    if (t == QLatin1String(".RTF")) return DocFormat::Rtf;
    if (t == QLatin1String(".TXT")) return DocFormat::Txt;
    if (t == QLatin1String(".HTM") || t == QLatin1String(".HTML")) return DocFormat::Html;
    return DocFormat::None;
}

TFrm_Clt_PicFileDoc::TFrm_Clt_PicFileDoc(QWidget* owner) : TFrm_Clt_PicFileViewer(owner) {
    setObjectName(QStringLiteral("Frm_Clt_PicFileDoc"));
    setWindowTitle(QStringLiteral("浏览word、rtf、txt、htm、html文件"));
    dxRichEditControl1 = new QTextEdit(this);
    dxRichEditControl1->setObjectName(QStringLiteral("dxRichEditControl1"));
    document_ = new doc::GuardedTextDocument(dxRichEditControl1);
    dxRichEditControl1->setDocument(document_);
    dxRichEditControl1->setReadOnly(true);
    // Selecting and copying only: links are never followed.
    dxRichEditControl1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    dxRichEditControl1->setAcceptRichText(false);
    SetView(dxRichEditControl1);
}

TFrm_Clt_PicFileDoc::~TFrm_Clt_PicFileDoc() = default;

void TFrm_Clt_PicFileDoc::ClearView() {
    document_->clear();
    prepared_ = std::monostate{};
}

void TFrm_Clt_PicFileDoc::BeforeLoad() { format_ = DocFormatOf(FileType()); }

void TFrm_Clt_PicFileDoc::PrepareContent(const QByteArray& bytes) {
    // Both results are reset first, so an early return for a large file or an unknown format
    // leaves nothing of the previous attachment to be shown.
    prepared_ = std::monostate{};
    preparedError_.clear();
    if (!doc::WithinDocumentLimit(bytes)) {
        preparedError_ = doc::TooLargeText();
        return;
    }
    doc::DocRead read;
    switch (format_) {
        case DocFormat::None: return;
        case DocFormat::Txt: prepared_ = DecodeText(bytes).text; return;
        case DocFormat::Html: prepared_ = doc::DecodeHtml(bytes).text; return;
        case DocFormat::Rtf: read = doc::ReadRtf(bytes); break;
        case DocFormat::Docx: read = doc::ReadDocx(bytes); break;
        case DocFormat::Doc: read = doc::ReadDocText(bytes); break;
    }
    // The error and the text are kept side by side: what a reader delivered before it stopped is
    // still shown, along with the reason.
    preparedError_ = read.error;
    prepared_ = std::move(read.text);
}

void TFrm_Clt_PicFileDoc::ShowDocumentContent(const QByteArray&) {
    SetReadError(preparedError_);
    document_->clear();
    // The type held in prepared_ decides how the document is filled: a QString goes in as HTML or
    // plain text by format_, a RichText is built up, and monostate leaves it empty.
    if (const auto* plain = std::get_if<QString>(&prepared_)) {
        if (format_ == DocFormat::Html) {
            document_->setBaseUrl(QUrl());
            document_->setHtml(*plain);
        } else {
            document_->setPlainText(*plain);
        }
    } else if (const auto* rich = std::get_if<doc::RichText>(&prepared_)) {
        doc::BuildTextDocument(*rich, *document_);
    }
    prepared_ = std::monostate{};
    dxRichEditControl1->moveCursor(QTextCursor::Start);
}

}  // namespace qv
