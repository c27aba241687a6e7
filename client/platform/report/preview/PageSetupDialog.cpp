/*
 * Edits one page setup in a form and returns the result through settings(). Paper, orientation and
 * the two sizes depend on each other, so a change to one is carried over: a paper fills in the
 * sizes, an orientation swaps them, and an edited size selects paper and orientation anew. The
 * updating_ flag is set around these writes so that their signals do not start another round.
 */
#include "client/platform/report/preview/PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "client/platform/report/Papers.h"

namespace qv::report {

namespace {

// Values are clamped to lo..hi and rounded to one decimal, so a stored 25.46 is shown, and
// returned by settings(), as 25.5.
QDoubleSpinBox* MmBox(QWidget* parent, const char* name, double lo, double hi) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" 毫米"));
    return s;
}

}  // namespace

// Built once, on first use. The custom entry comes last, and its width of 0 is the mark that
// paperChosen() and settings() test for.
const std::vector<Paper>& PageSetupDialog::Papers() {
    static const std::vector<Paper> papers = [] {
        std::vector<Paper> all = KnownPapers();
        all.push_back({CustomPaperName(), 0, 0});
        return all;
    }();
    return papers;
}

PageSetupDialog::PageSetupDialog(const PageSettings& s, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("页面设置"));
    setObjectName(QStringLiteral("PageSetupDialog"));
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);

    auto* paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paper_ = new QComboBox(paperBox);
    paper_->setObjectName(QStringLiteral("paper"));
    // The combo is filled in list order, so its index serves directly as an index into Papers().
    for (const Paper& p : Papers()) paper_->addItem(p.name);
    width_ = MmBox(paperBox, "width", 10, 5000);
    height_ = MmBox(paperBox, "height", 10, 5000);
    paperForm->addRow(QStringLiteral("纸张大小："), paper_);
    paperForm->addRow(QStringLiteral("宽度："), width_);
    paperForm->addRow(QStringLiteral("高度："), height_);
    layout->addWidget(paperBox);

    auto* orientBox = new QGroupBox(QStringLiteral("方向"), this);
    auto* orient = new QHBoxLayout(orientBox);
    portrait_ = new QRadioButton(QStringLiteral("纵向"), orientBox);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("横向"), orientBox);
    landscape_->setObjectName(QStringLiteral("landscape"));
    orient->addWidget(portrait_);
    orient->addWidget(landscape_);
    layout->addWidget(orientBox);

    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto* margins = new QFormLayout(marginBox);
    left_ = MmBox(marginBox, "marginLeft", 0, 500);
    top_ = MmBox(marginBox, "marginTop", 0, 500);
    right_ = MmBox(marginBox, "marginRight", 0, 500);
    bottom_ = MmBox(marginBox, "marginBottom", 0, 500);
    margins->addRow(QStringLiteral("左："), left_);
    margins->addRow(QStringLiteral("上："), top_);
    margins->addRow(QStringLiteral("右："), right_);
    margins->addRow(QStringLiteral("下："), bottom_);
    layout->addWidget(marginBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    updating_ = true;
    width_->setValue(s.width);
    height_->setValue(s.height);
    left_->setValue(s.marginLeft);
    top_->setValue(s.marginTop);
    right_->setValue(s.marginRight);
    bottom_->setValue(s.marginBottom);
    (s.orientation() == Orientation::Landscape ? landscape_ : portrait_)->setChecked(true);
    updating_ = false;
    // Has to follow the clearing of updating_, since it returns at once while the flag is set.
    sizeEdited();

    // activated fires only when the user picks an entry, so the setCurrentIndex() in sizeEdited()
    // does not come back here and overwrite the sizes.
    connect(paper_, &QComboBox::activated, this, &PageSetupDialog::paperChosen);
    // The two buttons exclude each other, so the signal of one reports a switch in either
    // direction.
    connect(portrait_, &QRadioButton::toggled, this, [this] { orientationChosen(); });
    connect(width_, &QDoubleSpinBox::valueChanged, this, [this] { sizeEdited(); });
    connect(height_, &QDoubleSpinBox::valueChanged, this, [this] { sizeEdited(); });
}

// With landscape checked, a paper listed as 210 × 297 gives width 297 and height 210. The flag
// covers both writes; without it sizeEdited() would run in between, on the new width and the old
// height.
void PageSetupDialog::paperChosen(int index) {
    const Paper& p = Papers()[static_cast<size_t>(index)];
    if (p.width <= 0) return;  // custom: the sizes stay for editing
    updating_ = true;
    const bool landscape = landscape_->isChecked();
    width_->setValue(landscape ? p.height : p.width);
    height_->setValue(landscape ? p.width : p.height);
    updating_ = false;
}

// Swaps the sizes only when they disagree with the button: 210 × 297 becomes 297 × 210 for
// landscape, but sizes already wider than high stay.
void PageSetupDialog::orientationChosen() {
    if (updating_) return;
    const bool landscape = landscape_->isChecked();
    if ((width_->value() > height_->value()) != landscape) {
        updating_ = true;
        const double w = width_->value();
        width_->setValue(height_->value());
        height_->setValue(w);
        updating_ = false;
    }
}

// The comparison is strict, so a square sheet such as 200 × 200 selects portrait.
void PageSetupDialog::sizeEdited() {
    if (updating_) return;
    const int match = paper_->findText(PaperNameOf(width_->value(), height_->value()));
    paper_->setCurrentIndex(match);
    updating_ = true;
    (width_->value() > height_->value() ? landscape_ : portrait_)->setChecked(true);
    updating_ = false;
}

PageSettings PageSetupDialog::settings() const {
    PageSettings s;
    const Paper& p = Papers()[static_cast<size_t>(paper_->currentIndex())];
    s.paperName = p.width > 0 ? p.name : CustomPaperName();
    // The sizes are read from the boxes, not from the paper entry, because landscape swaps them
    // and a custom paper has none of its own.
    s.width = width_->value();
    s.height = height_->value();
    s.marginLeft = left_->value();
    s.marginTop = top_->value();
    s.marginRight = right_->value();
    s.marginBottom = bottom_->value();
    return s;
}

}  // namespace qv::report
