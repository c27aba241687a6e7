#pragma once
// The report designer: a modal window over the report object's template.
// The bands as rows with their objects, the property list of the selection,
// the data tree of the five data sets and the function list; add, move,
// resize, copy and delete objects, add bands, undo and redo, page setup,
// preview, and save back to the file the template was loaded from.
//
//   ReportEngine& report = …;                     // tables bound, as printing binds them
//   DesignReport(owner, report, gExeDir + "/Print/" + printFile);
//
// The file changes only through the designer's save, and only by a complete
// new file written beside it and renamed over it: a failed save says so,
// keeps the old file and keeps the design open.
#include <QDialog>
#include <functional>

#include "client/platform/report/ReportEngine.h"
#include "client/platform/report/designer/ReportDesign.h"

class QAction;
class QLabel;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;

namespace qv::report {

class DataTree;
class DesignCanvas;
class FunctionList;
class PropertyPanel;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Asks for a file: the picture to embed, or where to save a template
    // that came from no file. An empty text cancels.
    enum class FileQuestion { OpenPicture, SaveTemplate };
    using FileChooser = std::function<QString(FileQuestion question)>;

    // Designs the engine's current template; saves go to engine.fileName().
    // Closed without saving, the engine gets back the template as it was
    // loaded or last saved, so that it matches its file.
    explicit ReportDesigner(ReportEngine& engine, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    ReportDesign& design() { return design_; }
    DesignCanvas* canvas() const { return canvas_; }
    PropertyPanel* properties() const { return properties_; }
    DataTree* dataTree() const { return dataTree_; }
    FunctionList* functions() const { return functions_; }
    QTabWidget* sideTabs() const { return tabs_; }
    QString statusText() const;

    // The commands of the tool bar (also reachable by their object names).
    bool save();
    void preview();
    void pageSetup();

    void reject() override;  // Esc and the close box: asks about unsaved changes

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildToolBar(QVBoxLayout* layout);
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& keys,
                       std::function<void()> run);
    void runStep(bool ok);
    void refused(const QString& reason);
    void afterEdit();
    void updateActions();  // undo, redo, paste, the title and the status line
    void selectionChanged();
    void embedPicture();
    void editText();
    void updateTitle();
    void showStatus(const QString& message);
    bool confirmClose();

    ReportEngine& engine_;
    ReportDesign design_;
    ReportDocument saved_;  // as loaded or last saved
    FileChooser chooser_;
    QString file_;
    DesignCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PropertyPanel* properties_ = nullptr;
    DataTree* dataTree_ = nullptr;
    FunctionList* functions_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* status_ = nullptr;
    QString message_;
    QAction *undo_ = nullptr, *redo_ = nullptr, *paste_ = nullptr;
    bool closing_ = false;
};

// Opens the designer modally on the engine's current template.
int ShowReportDesigner(ReportEngine& engine, QWidget* owner = nullptr);

// Loads `file` into the engine (pictures from the file's folder) and opens the
// designer on it. A template that does not load opens no designer: the
// status text is shown and the result is false.
bool DesignReport(QWidget* owner, ReportEngine& engine, const QString& file);

}  // namespace qv::report
