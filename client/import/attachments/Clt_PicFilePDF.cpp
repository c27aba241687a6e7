/*
 * Shows a PDF attachment from memory in a page view. ShowDocumentContent keeps the bytes in
 * bytes_, opens buffer_ over them and lets Document load from it; the status handler set up in the
 * constructor then drives the waiting label and the change of zoom. Document reads from buffer_,
 * which reads from bytes_, so they are opened from the bytes upwards and closed in the opposite
 * order.
 */
#include "client/import/attachments/Clt_PicFilePDF.h"

#include <QGridLayout>
#include <QPdfPageNavigator>

#include "client/platform/documents/DocLimits.h"
#include "client/platform/documents/RichText.h"

namespace qv {

TFrm_Clt_PicFilePDF::TFrm_Clt_PicFilePDF(QWidget* owner) : TFrm_Clt_PicFileViewer(owner) {
    setObjectName(QStringLiteral("Frm_Clt_PicFilePDF"));
    setWindowTitle(QStringLiteral("浏览PDF文件"));
    auto* host = new QWidget(this);
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    dxPDFViewer1 = new QPdfView(host);
    dxPDFViewer1->setObjectName(QStringLiteral("dxPDFViewer1"));
    dxPDFViewer1->setPageMode(QPdfView::PageMode::MultiPage);
    dxPDFViewer1->setZoomMode(QPdfView::ZoomMode::FitInView);  // until the first document has loaded
    dxPDFViewer1->setDocument(&Document);
    LB_Waiting = new QLabel(QStringLiteral("正在打开文件，请稍候......."), host);
    LB_Waiting->setObjectName(QStringLiteral("LB_Waiting"));
    LB_Waiting->setAlignment(Qt::AlignCenter);
    LB_Waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    LB_Waiting->setVisible(false);
    grid->addWidget(dxPDFViewer1, 0, 0);
    // The label shares the grid cell with the viewer and, being created later, lies on top of it;
    // mouse events pass through to the pages.
    grid->addWidget(LB_Waiting, 0, 0);
    SetView(host);
    connect(&Document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status s) {
        if (s == QPdfDocument::Status::Loading) LB_Waiting->setVisible(true);
        if (s == QPdfDocument::Status::Ready) dxPDFViewer1DocumentLoaded();
        if (s == QPdfDocument::Status::Ready || s == QPdfDocument::Status::Error || s == QPdfDocument::Status::Null)
            LB_Waiting->setVisible(false);
    });
}

TFrm_Clt_PicFilePDF::~TFrm_Clt_PicFilePDF() {
    // The viewer is a child widget, deleted by the base class only after the member Document is
    // gone, so it has to let go of it here. Document is closed explicitly because buffer_ and
    // bytes_ are destroyed before it.
    dxPDFViewer1->setDocument(nullptr);
    Document.close();
}

void TFrm_Clt_PicFilePDF::ClearView() {
    Document.close();
    buffer_.close();
    bytes_.clear();
    dxPDFViewer1->pageNavigator()->clear();
}

void TFrm_Clt_PicFilePDF::ShowDocumentContent(const QByteArray& bytes) {
    if (!doc::WithinDocumentLimit(bytes)) {
        SetReadError(doc::TooLargeText());
        return;
    }
    SetReadError(QString());
    // Needed before setBuffer, which QBuffer ignores while it is open. It also empties bytes_, so
    // the argument must not be bytes_ itself.
    ClearView();
    // The document reads its pages from the buffer for as long as it is open.
    bytes_ = bytes;
    buffer_.setBuffer(&bytes_);
    buffer_.open(QIODevice::ReadOnly);
    LB_Waiting->setVisible(true);
    Document.load(&buffer_);
    // A failed load drops the buffer and the bytes again, so a damaged file leaves an empty view
    // and a message.
    if (Document.status() == QPdfDocument::Status::Error) {
        SetReadError(doc::DamagedText());
        LB_Waiting->setVisible(false);
        ClearView();
    }
}

void TFrm_Clt_PicFilePDF::dxPDFViewer1DocumentLoaded() {
    // Updates are off already while the load job runs; otherwise only for the change itself.
    const bool suspend = dxPDFViewer1->updatesEnabled();
    if (suspend) dxPDFViewer1->setUpdatesEnabled(false);
    // The view uses the zoom factor only in Custom mode; in FitInView it works out its own scale
    // and 1.0 would have no effect.
    dxPDFViewer1->setZoomMode(QPdfView::ZoomMode::Custom);
    dxPDFViewer1->setZoomFactor(1.0);
    dxPDFViewer1->pageNavigator()->clear();
    if (suspend) dxPDFViewer1->setUpdatesEnabled(true);
}

}  // namespace qv
