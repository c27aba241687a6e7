#pragma once
// The design of one report template as the designer edits it: the document,
// the selection, the editing steps and their undo and redo. No widgets: the
// designer window and the tests drive the same steps.
//
// Every step either changes the document and becomes one undo step, or is
// refused with a short Chinese reason and changes nothing. Undo restores the
// whole document and the selection as they were before the step.
#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "client/platform/report/ReportModel.h"
#include "client/platform/report/TemplateIO.h"
#include "client/platform/report/designer/DesignDefaults.h"

namespace qv::report {

struct DesignSelection {
    int band = -1;    // -1: the page
    int object = -1;  // -1: the band itself
    bool operator==(const DesignSelection&) const = default;
};

class ReportDesign {
public:
    // `printFolder`: where pictures named by file are read from (may be empty).
    explicit ReportDesign(ReportDocument doc = NewDesignDocument(), QString printFolder = QString());

    const ReportDocument& document() const { return doc_; }
    const QString& printFolder() const { return printFolder_; }

    // Selection (no undo step). An index out of range selects the page.
    void select(int band, int object = -1);
    const DesignSelection& selection() const { return sel_; }
    const Band* selectedBand() const;
    const ReportObject* selectedObject() const;
    // The band and object under a point of the band (band-relative mm), topmost first.
    int objectAt(int band, QPointF mm) const;

    // Editing steps. A refusal returns false and leaves its reason in lastError().
    bool newDocument();
    bool addBand(BandType type);
    bool addObject(int band, ObjectKind kind, QPointF atMm);
    // The selected object or band goes; the selection falls back to its band or the page.
    bool deleteSelected();
    // Position and size of the selected object (mm within its band).
    bool setSelectedGeometry(const QRectF& mm);
    bool moveSelected(double dxMm, double dyMm);
    bool resizeSelected(double dwMm, double dhMm);
    // Copy keeps the selected object (no step); paste adds it to the band
    // (the copied object's band when -1) 2 mm lower and right, under a new name.
    bool copySelected();
    bool canPaste() const { return clipboard_.has_value(); }
    bool paste(int band = -1);
    // A text object holding the field's expression, selected.
    bool dropField(int band, const QString& dataSet, const QString& field, QPointF atMm);
    // A property of the selection: the object's, the band's or the page's.
    bool setProperty(const QString& name, const QString& value);
    bool setPage(const PageSettings& page);
    // Embeds picture bytes into the selected picture object.
    bool embedPicture(const QByteArray& bytes);

    // Reads a property of the selection (false when it has none of that name).
    bool property(const QString& name, QString& value) const;

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();

    // Changed since it was opened or last saved (an undo back to that state is unchanged).
    bool isModified() const { return rev_ != savedRev_; }
    void markSaved() { savedRev_ = rev_; }

    const QString& lastError() const { return error_; }

private:
    struct Snapshot {
        ReportDocument doc;
        DesignSelection sel;
        int rev = 0;
    };
    Band* band(int index);
    ReportObject* object(const DesignSelection& s);
    void begin();  // records the state before a step
    bool refuse(const QString& reason);
    bool checkObjectValue(const ReportObject& o, const QString& name, const QString& value);
    void loadPicture(ReportObject& o);

    ReportDocument doc_;
    QString printFolder_;
    DesignSelection sel_;
    std::vector<Snapshot> undo_, redo_;
    std::optional<ReportObject> clipboard_;
    int clipboardBand_ = -1;
    int rev_ = 0, savedRev_ = 0, nextRev_ = 1;
    QString error_;
};

}  // namespace qv::report
