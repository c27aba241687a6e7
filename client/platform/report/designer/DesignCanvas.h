#pragma once
// The design surface: the page's bands as rows, each under a caption strip,
// with their objects drawn from the template (texts as written, not
// evaluated). A click selects, a drag moves, the lower right handle resizes,
// a field dropped from the data tree becomes a text object where it lands.
// Arrow keys move the selection by 1 mm (Ctrl: 0.1 mm), with Shift they
// resize it; Delete removes it. A double click on a text asks for its text.
#include <QWidget>
#include <optional>

class QPainter;

#include "client/platform/report/designer/ReportDesign.h"

namespace qv::report {

// The drag data of a field of the data tree: "frxDBDataset1\nfield".
inline constexpr const char* kFieldMimeType = "application/x-qv-report-field";

class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(ReportDesign& design, QWidget* parent = nullptr);

    void setZoom(double zoom);  // 1.0: the paper's real size on a 96 dpi screen
    double zoom() const { return zoom_; }
    double pixelsPerMm() const;

    // The next click into a band places a new object of this kind there.
    void setPlacing(std::optional<ObjectKind> kind);
    std::optional<ObjectKind> placing() const { return placing_; }

    // The band's rows in this widget: its caption strip and its body.
    QRect bandCaptionRect(int band) const;
    QRect bandBodyRect(int band) const;
    QRect objectRect(int band, int object) const;
    // The band under a point (caption or body), or -1; `mm` gets the band-relative position.
    int bandAt(QPoint p, QPointF* mm = nullptr) const;

    // Call after the document changed from outside (undo, property edits).
    void documentChanged();
    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void edited();  // a step changed the document
    void refused(const QString& reason);
    void textEditRequested();  // the selected text object was double-clicked

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    enum class Drag { None, Move, Resize };
    void relayout();
    void step(bool ok);
    void paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const;
    QRectF liveRect(const ReportObject& o) const;

    ReportDesign& design_;
    double zoom_ = 1.0;
    std::optional<ObjectKind> placing_;
    std::vector<int> bandTops_;  // y of each band's caption strip
    Drag drag_ = Drag::None;
    QPoint dragFrom_;
    QRectF dragStart_, dragNow_;  // mm
};

}  // namespace qv::report
