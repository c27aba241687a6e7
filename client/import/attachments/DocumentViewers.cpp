/*
 * Ties the attachment manager's open actions to the document viewers. Each registered function
 * creates a viewer with the manager as its owner and hands it to RunDocumentViewer, which fills in
 * the row's data, runs it modally and frees it. Workbooks additionally need a reader, which
 * RegisterExcelViewer plugs in before it registers the action.
 */
#include "client/import/attachments/DocumentViewers.h"

#include <QPointer>

#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/Clt_PicFileDoc.h"
#include "client/import/attachments/Clt_PicFilePDF.h"
#include "client/platform/spreadsheet/SheetReader.h"

namespace qv {

void RunDocumentViewer(TFrm_Clt_PicFileViewer* viewer, TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info) {
    // exec runs its own event loop, in which the owner may be destroyed and take the viewer along.
    // The QPointer is null then, and deleting null does nothing.
    QPointer<TFrm_Clt_PicFileViewer> w = viewer;
    w->StoredFileName = info.filename;
    w->PicFileId = info.picfileid;
    // The viewer gets a pointer to the manager's own table, not a copy, so both work on the same
    // rows.
    w->FDM_Master1 = &manager->FDM_Master1;
    w->ReferKind = manager->ReferKind;
    w->exec();
    delete w.data();
}

std::optional<sheet::Workbook> ReadWorkbookAttachment(const QByteArray& bytes, const QString&) {
    // The reader tells .xls from .xlsx by the content; the stored type is only the name's.
    sheet::ReadResult read = sheet::ReadWorkbookBytes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A failed read has to leave here, as std::get would throw when the result holds no workbook.
    if (!sheet::IsRead(read)) return std::nullopt;
    return std::get<sheet::Workbook>(std::move(read));
}

void RegisterDocumentViewers() {
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Pdf, [](TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info) {
        RunDocumentViewer(new TFrm_Clt_PicFilePDF(manager), manager, info);
    });
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Document, [](TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info) {
        RunDocumentViewer(new TFrm_Clt_PicFileDoc(manager), manager, info);
    });
    RegisterExcelViewer(ReadWorkbookAttachment);
}

void RegisterExcelViewer(WorkbookReader reader) {
    // The reader is stored once for the whole program, so a second call replaces it for every
    // workbook window.
    TFrm_Clt_PicFileExcel::SetWorkbookReader(std::move(reader));
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Excel, [](TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info) {
        RunDocumentViewer(new TFrm_Clt_PicFileExcel(manager), manager, info);
    });
}

}  // namespace qv
