#pragma once
// The preview window of a prepared report: its pages, zoom, find, page
// navigation, page setup, print and export (PDF, JPEG, BMP, GIF).
//
//   report.prepare();
//   ShowReportPreview(report, parentWindow);   // modal, as the print routines show it
#include <QDialog>
#include <functional>

#include "client/platform/report/ReportEngine.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QAction;
class QVBoxLayout;

namespace qv::report {

class PreviewCanvas;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ExportKind { Pdf, Jpeg, Bmp, Gif };
    enum class Fit { None, Width, Page };
    // Asks where to write an export; an empty text cancels. The default is a
    // file dialog that does not ask before replacing a file.
    using FileChooser = std::function<QString(ExportKind kind, const QString& suggested)>;

    explicit ReportPreview(ReportEngine& engine, QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    int pageCount() const;
    int currentPage() const { return current_; }  // from 0
    void goToPage(int page);

    void setZoomPercent(int percent);
    void setFit(Fit fit);
    double zoom() const;

    // Looks for the text after the last place found (from the current page
    // first); shows and marks the place. False when it is nowhere.
    bool findNext(const QString& text, bool caseSensitive = false);
    FindHit lastFound() const { return found_; }

    ReportStatus exportTo(ExportKind kind, const QString& path);
    ReportStatus printReport(bool showDialog);
    // Prints that went to a printer from this window; under a limit, exports too.
    int printCount() const { return prints_; }
    // At most this many prints from this window (0: no limit); once reached, 打印 and 导出
    // are off. Under a limit an export is a copy of the document as a print is: it counts.
    void setMaxPrints(int maxPrints);
    // The name the caption and an export's file take instead of the template's (a receipt's number).
    void setDocumentName(const QString& name);
    void applyPageSettings(const PageSettings& settings);

    PreviewCanvas* canvas() const { return canvas_; }
    QString statusText() const;

signals:
    void currentPageChanged(int page);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildToolBar(QVBoxLayout* layout);
    void buildFindBar(QVBoxLayout* layout);
    void exportChosen(ExportKind kind);
    void pageSetupChosen();
    void zoomChosen(int index);
    void applyFit();
    void scrolled();
    void setCurrent(int page);
    void showStatus(const QString& message = QString());

    ReportEngine& engine_;
    FileChooser chooser_;
    QScrollArea* scroll_ = nullptr;
    PreviewCanvas* canvas_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findText_ = nullptr;
    QCheckBox* findCase_ = nullptr;
    Fit fit_ = Fit::Width;
    int current_ = 0;
    bool navigating_ = false;
    FindHit found_;
    QString message_;
    int prints_ = 0;
    int maxPrints_ = 0;
    QString name_;
};

// Shows the engine's prepared report in a modal preview window; `prints`, when
// given, receives how many times it was printed from there (at most maxPrints, 0: no limit;
// see setMaxPrints); a non-empty name captions it (setDocumentName).
int ShowReportPreview(ReportEngine& engine, QWidget* parent = nullptr, int* prints = nullptr, int maxPrints = 0,
                      const QString& name = QString());

}  // namespace qv::report
