#pragma once
// Opens the document viewers from the attachment manager: PDF files, word-processing and
// text documents, and workbooks; the manager hands over its table and the row's stored name and key.
#include "client/import/attachments/Clt_PicFileExcel.h"

namespace qv {

class TFrm_Clt_PicFile1;
class TFrm_Clt_PicFileViewer;
struct ThumbnailInfo;

// Shows the viewer modally over the manager for the row, then frees it.
void RunDocumentViewer(TFrm_Clt_PicFileViewer* viewer, TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info);
// Registers the PDF, the document and the workbook viewer with the manager's double click.
void RegisterDocumentViewers();
// Registers the workbook viewer with the workbook reader it shows files through; until this
// is called, a workbook is offered for download as any file without its viewer.
void RegisterExcelViewer(WorkbookReader reader);

// The workbook reader of the program (.xls and .xlsx, told apart by the content), which
// RegisterDocumentViewers plugs in.
std::optional<sheet::Workbook> ReadWorkbookAttachment(const QByteArray& bytes, const QString& filetype);

}  // namespace qv
