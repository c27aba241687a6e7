#pragma once
// Page setup of the preview: paper, orientation and margins in millimetres.
#include <QDialog>

#include "client/platform/report/Papers.h"

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace qv::report {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSettings& settings, QWidget* parent = nullptr);
    PageSettings settings() const;

    // The papers offered (the listed ones, then the custom one of no size).
    static const std::vector<Paper>& Papers();

private:
    void paperChosen(int index);
    void orientationChosen();
    void sizeEdited();

    QComboBox* paper_;
    QDoubleSpinBox *width_, *height_, *left_, *top_, *right_, *bottom_;
    QRadioButton *portrait_, *landscape_;
    bool updating_ = false;
};

}  // namespace qv::report
