/*
 * Paints, sizes and edits the cells of a grid backed by a GridModel. View column 0 is the row
 * indicator, so view column c belongs to column spec c - 1, and that spec's editor kind steers
 * painting as well as editing. An edit runs through createEditor, setEditorData and setModelData,
 * which must agree on the widget for each kind because the latter two cast without a check. Check
 * boxes have no editor and toggle in editorEvent. Colours, fonts, switches and callbacks come from
 * a GridLook that the delegate only points to, so it must stay alive as long as the delegate
 * works.
 */
#include "client/platform/widgets/grid/GridDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
#include <cmath>

#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridIndicator.h"
#include "client/platform/widgets/grid/GridModel.h"

namespace qv {

namespace {

const QColor kGridLine{216, 216, 216};

// Null for an index of another model, a proxy for instance; callers then fall back or do nothing.
const GridModel* ModelOf(const QModelIndex& i) { return qobject_cast<const GridModel*>(i.model()); }

// Null for the indicator column and for columns past the last spec. The pointer leads into the
// model's column list, so use it at once and do not store it.
const GridColumnSpec* SpecOf(const QModelIndex& i) {
    const GridModel* m = ModelOf(i);
    const int c = i.column() - 1;
    if (!m || c < 0 || c >= m->gridColumnCount()) return nullptr;
    return &m->columns()[static_cast<size_t>(c)];
}

// The box is at most 13 pixels and leaves at least 4 of the height free: in a cell 60 wide and 20
// high it sits 3 from the top and 23 from the left, or 3 from the left with atLeft.
QRect CheckBoxRect(const QRect& cell, bool atLeft) {
    const int s = std::min(13, cell.height() - 4);
    const int y = cell.top() + (cell.height() - s) / 2;
    const int x = atLeft ? cell.left() + 3 : cell.left() + (cell.width() - s) / 2;
    return QRect(x, y, s, s);
}

}  // namespace

// state holds a Qt::CheckState value; a partial check shows as a filled square. save and restore
// keep the changed pen and render hints from leaking into the caller's drawing.
void DrawCheckMark(QPainter* p, const QRect& box, int state) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(box, Qt::white);
    p->setPen(QColor(51, 51, 51));
    p->drawRect(box.adjusted(0, 0, -1, -1));
    if (state == Qt::Checked) {
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(QColor(0, 0, 0), 2);
        p->setPen(pen);
        const QRectF b = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
        const QPointF pts[3] = {{b.left(), b.center().y()}, {b.left() + b.width() * 0.4, b.bottom()}, {b.right(), b.top()}};
        p->drawPolyline(pts, 3);
    } else if (state == Qt::PartiallyChecked) {
        p->fillRect(box.adjusted(3, 3, -3, -3), QColor(0, 0, 0));
    }
    p->restore();
}

GridDelegate::GridDelegate(const GridLook* look, QObject* parent) : QStyledItemDelegate(parent), look_(look) {}

// The check box mirrors the row's selection and stores nothing itself. The row number gets the
// space to its right: with a 13 pixel box in a cell starting at 0, box.right() is 15 and the
// bounds start at 18.
void GridDelegate::paintIndicator(QPainter* p, const QRect& r, int viewRow, bool selected, bool hasRecords) const {
    const GridStyle& ind = look_->styles.indicator;
    const QBrush brush(ind.background.isValid() ? ind.background : syscolor::kBtnFace);
    p->fillRect(r, brush);
    QRect bounds = r.adjusted(0, 0, -1, -1);
    if (look_->checkBoxes) {
        const QRect box = CheckBoxRect(r, true);
        DrawCheckMark(p, box, selected ? Qt::Checked : Qt::Unchecked);
        bounds.setLeft(box.right() + 3);
    }
    IndicatorCell cell;
    cell.kind = IndicatorCellKind::Row;
    cell.bounds = bounds;
    cell.viewRow = viewRow;
    cell.selected = selected;
    cell.viewHasRecords = hasRecords;
    cell.brush = brush;
    cell.font = GridFont(false);
    cell.windowText = syscolor::kWindowText;
    DrawIndicatorRowNo(p, cell);
    p->setPen(syscolor::kBtnShadow);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
}

// Works in layers, each over the one before: row background, grid lines, content, focus frame.
// Every path after save must end in restore, since the view uses the same painter for other cells.
void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const GridModel* m = ModelOf(index);
    if (!m) return QStyledItemDelegate::paint(p, option, index);
    const bool selected = option.state & QStyle::State_Selected;
    const int vr = m->viewRowOf(index);
    const QRect r = option.rect;
    p->save();
    if (index.column() == 0) {
        paintIndicator(p, r, vr, selected, m->viewRowCount() > 0);
        p->restore();
        return;
    }
    const GridStyles& st = look_->styles;
    // The first row is odd-numbered: rows 1, 3, 5 … take the odd style.
    const GridStyle& parity = (vr % 2 == 0) ? st.contentOdd : st.contentEven;
    QColor bg = parity.background.isValid() ? parity.background : st.content.background;
    QColor fg = parity.text.isValid() ? parity.text : st.content.text;
    QFont font = parity.font;
    // Comes after the parity colours so that the selection wins; without a background of its own
    // it keeps the row's colour.
    if (selected) {
        if (st.selection.background.isValid()) bg = st.selection.background;
        fg = st.selection.text;
        font = st.selection.font;
    }
    p->fillRect(r, bg.isValid() ? bg : syscolor::kWindow);
    p->setPen(kGridLine);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());

    const GridColumnSpec* spec = SpecOf(index);
    // The 3 and 4 pixels at the sides are the 7 that sizeHint takes off the column width. Change
    // them together, or the measured line breaks no longer match the painted ones.
    const QRect inner = r.adjusted(3, 1, -4, -1);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    p->setFont(font);
    p->setPen(fg);
    if (spec && spec->editor == EditorKind::CheckBox) {
        const QVariant cs = index.data(Qt::CheckStateRole);
        if (cs.isValid()) DrawCheckMark(p, CheckBoxRect(r, false), cs.toInt());
    } else if (spec && spec->editor == EditorKind::Image) {
        const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pm.isNull()) {
            const QPixmap s = pm.scaled(r.size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p->drawPixmap(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s);
        }
    } else {
        QRect textRect = inner;
        const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pm.isNull()) {
            // In a row 24 high the picture fits a square of 20, and beside a picture 20 wide the
            // text starts 23 pixels after inner's left edge.
            const int h = r.height() - 4;
            const QPixmap s = pm.scaled(h, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p->drawPixmap(inner.left(), r.top() + (r.height() - s.height()) / 2, s);
            textRect.setLeft(inner.left() + s.width() + 3);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics fm(font);
        // A picture's text is its label: one line beside it, never wrapped under it.
        if (look_->rowsFitText && pm.isNull() && fm.horizontalAdvance(text) > textRect.width()) {
            p->drawText(textRect, int(align) | Qt::TextWordWrap, text);
        } else {
            // Right-aligned text loses its start, so the last digits of a number stay visible.
            const QString shown =
                fm.elidedText(text, align & Qt::AlignRight ? Qt::ElideLeft : Qt::ElideRight, textRect.width());
            p->drawText(textRect, int(align) | Qt::TextSingleLine, shown);
        }
    }
    if ((option.state & QStyle::State_HasFocus) && look_->editable) {
        p->setPen(QPen(fg, 1, Qt::DotLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.adjusted(0, 0, -2, -2));
    }
    p->restore();
}

// The width is the spec's, 35 for the indicator column or 60 for another kind of model. The height
// is the look's row height, which wrapped text can raise but not lower.
QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const GridModel* m = ModelOf(index);
    int w = 60;
    const GridColumnSpec* spec = index.column() > 0 ? SpecOf(index) : nullptr;
    if (spec) {
        w = spec->width;
    } else if (m) {
        w = 35;
    }
    int h = look_->rowHeight;
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    // paint draws no text for check boxes and images and keeps the text beside a picture on one
    // line, so these cells need no extra height.
    if (look_->rowsFitText && spec && view && spec->editor != EditorKind::CheckBox && spec->editor != EditorKind::Image &&
        index.data(Qt::DecorationRole).isNull()) {
        // The text's lines at the column's width, in the widest of the row fonts.
        const int textWidth = view->columnWidth(index.column()) - 7;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (textWidth > 0 && !text.isEmpty()) {
            const GridStyles& st = look_->styles;
            // Measuring all four fonts keeps the text fitting when the row is selected or changes
            // between odd and even.
            for (const QFont* f : {&st.content.font, &st.contentOdd.font, &st.contentEven.font, &st.selection.font}) {
                const QFontMetrics fm(*f);
                if (fm.horizontalAdvance(text) <= textWidth) continue;  // one line, as painted
                // The large height leaves the width as the only limit for the wrapping. Text that
                // needs 32 pixels asks for a row of 38.
                const QRect need = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text);
                h = std::max(h, need.height() + 6);
            }
        }
    }
    return QSize(w, h);
}

// A null result means that no editor opens. Otherwise the widget belongs to its parent and is
// still empty; setEditorData fills it.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const GridColumnSpec* spec = SpecOf(index);
    const GridModel* m = ModelOf(index);
    if (!spec || !m) return nullptr;
    const FieldDef* def = m->fieldDefOfColumn(index.column() - 1);
    QWidget* w = nullptr;
    switch (spec->editor) {
        case EditorKind::CheckBox:
        case EditorKind::Image: return nullptr;
        case EditorKind::ImageCombo: {
            auto* cb = new QComboBox(parent);
            // The stored value goes along as item data, by which setEditorData finds the entry and
            // setModelData reads it back.
            for (const auto& item : spec->imageItems) cb->addItem(item.description, item.value);
            w = cb;
            break;
        }
        case EditorKind::Currency: {
            auto* e = new QLineEdit(parent);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // setEditorData formats with the same clamp of 0 to 10 decimals, so the loaded text
            // has no more decimals than the validator accepts.
            auto* v = new QDoubleValidator(-1e15, 1e15, std::clamp(spec->decimals, 0, 10), e);
            v->setNotation(QDoubleValidator::StandardNotation);
            // The C locale fixes "." as the decimal point, which is also how setModelData parses
            // the text.
            v->setLocale(QLocale::c());
            e->setValidator(v);
            w = e;
            break;
        }
        case EditorKind::Date: w = new GridDateEdit(parent); break;
        case EditorKind::Calc: w = new CalcEdit(parent); break;
        case EditorKind::Popup: {
            auto* pe = new GridPopupEdit(parent);
            // Rows may move or disappear while the editor is open; a persistent index follows them
            // or turns invalid, which the handler tests.
            const QPersistentModelIndex at(index);
            connect(pe, &GridPopupEdit::openRequested, this, [this, pe, at] {
                if (look_->openPopup && at.isValid()) look_->openPopup(pe, at);
            });
            w = pe;
            break;
        }
        case EditorKind::Combo: {
            auto* cb = new QComboBox(parent);
            cb->setEditable(true);
            cb->setInsertPolicy(QComboBox::NoInsert);
            cb->addItems(spec->comboItems);
            w = cb;
            break;
        }
        case EditorKind::Text:
        default: {
            auto* e = new QLineEdit(parent);
            // The layout's limit goes before the field's size, and either one applies to text
            // fields only; 0 means no limit.
            const int limit = spec->maxLength > 0 ? spec->maxLength : (def ? def->size : 0);
            if (limit > 0 && def && IsTextType(def->type)) e->setMaxLength(limit);
            if (ColumnIsNumeric(*spec, def)) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = e;
        }
    }
    w->setFont(look_->styles.content.font);
    w->setAutoFillBackground(true);
    return w;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const GridColumnSpec* spec = SpecOf(index);
    if (!spec) return;
    const QVariant v = index.data(Qt::EditRole);
    switch (spec->editor) {
        case EditorKind::ImageCombo: {
            auto* cb = static_cast<QComboBox*>(editor);
            // Compared as text, so a stored 1 matches an item value "1"; among duplicates the last
            // one wins. A null or unlisted value leaves -1, no selection, and setModelData then
            // writes nothing unless the user picks an entry.
            int found = -1;
            for (int i = 0; i < cb->count(); ++i)
                if (v.isValid() && cb->itemData(i).toString() == v.toString()) found = i;
            cb->setCurrentIndex(found);
            break;
        }
        case EditorKind::Currency: {
            auto* e = static_cast<QLineEdit*>(editor);
            // Fixed notation, because the validator refuses exponents; a null value loads as blank
            // and not as 0.
            e->setText(v.isValid() ? QString::number(v.toDouble(), 'f', std::clamp(spec->decimals, 0, 10)) : QString());
            e->selectAll();
            break;
        }
        case EditorKind::Date: static_cast<GridDateEdit*>(editor)->setDate(v.toDate()); break;
        case EditorKind::Calc:
            static_cast<CalcEdit*>(editor)->setValue(v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt);
            break;
        // This is the display text, not the stored value, and setModelData does not write it back.
        case EditorKind::Popup: static_cast<GridPopupEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString()); break;
        case EditorKind::Combo: static_cast<QComboBox*>(editor)->setEditText(v.toString()); break;
        default: {
            auto* e = static_cast<QLineEdit*>(editor);
            e->setText(v.toString());
            e->selectAll();
        }
    }
}

// Reads the editor into nv, where an invalid QVariant stands for an emptied cell, and writes only
// a changed value. Input that cannot be read is reported through editFailed and the model stays as
// it was.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const GridColumnSpec* spec = SpecOf(index);
    if (!spec) return;
    QVariant nv;
    switch (spec->editor) {
        case EditorKind::ImageCombo: {
            auto* cb = static_cast<QComboBox*>(editor);
            if (cb->currentIndex() < 0) return;
            nv = cb->currentData();
            break;
        }
        case EditorKind::Currency: {
            const QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
            if (!t.isEmpty()) {
                bool ok = false;
                const double d = QLocale::c().toDouble(t, &ok);
                if (!ok) {
                    const_cast<GridDelegate*>(this)->editFailed(QStringLiteral("“%1”不是有效的金额").arg(t));
                    return;
                }
                nv = d;
            }
            break;
        }
        case EditorKind::Date: {
            QDate d;
            QString err;
            if (!static_cast<GridDateEdit*>(editor)->date(d, err)) {
                const_cast<GridDelegate*>(this)->editFailed(err);
                return;
            }
            if (d.isValid()) nv = d;
            break;
        }
        case EditorKind::Calc: {
            std::optional<double> d;
            QString err;
            if (!static_cast<CalcEdit*>(editor)->value(d, err)) {
                const_cast<GridDelegate*>(this)->editFailed(err);
                return;
            }
            if (d) nv = *d;
            break;
        }
        case EditorKind::Popup: return;  // the popup's picker writes the row itself
        case EditorKind::Combo: nv = static_cast<QComboBox*>(editor)->currentText(); break;
        default: nv = static_cast<QLineEdit*>(editor)->text();
    }
    // An unchanged cell is not posted again.
    const QVariant old = index.data(Qt::EditRole);
    // Null and empty text count as the same, so leaving an empty cell untouched does not turn null
    // into "".
    const bool oldEmpty = !old.isValid() || (old.typeId() == QMetaType::QString && old.toString().isEmpty());
    const bool newEmpty = !nv.isValid() || (nv.typeId() == QMetaType::QString && nv.toString().isEmpty());
    if (oldEmpty && newEmpty) return;
    if (!oldEmpty && !newEmpty) {
        // Numbers compare by value, so "12.50" typed over a stored 12.5 is no change. The other
        // kinds compare as text.
        if (nv.typeId() == QMetaType::Double && old.canConvert<double>() && old.toDouble() == nv.toDouble()) return;
        if (nv.typeId() != QMetaType::Double && old.toString() == nv.toString()) return;
    }
    model->setData(index, nv, Qt::EditRole);
}

// One pixel less at the right and bottom keeps the grid lines visible around the editor.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

// Check box cells toggle here, straight on the model, by a left button release inside the cell or
// by Space. The item flag decides whether a cell may change; whatever is not handled goes to the
// base class.
bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const GridColumnSpec* spec = SpecOf(index);
    if (spec && spec->editor == EditorKind::CheckBox && (index.flags() & Qt::ItemIsUserCheckable)) {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true;  // a double click is two toggles, not an editor
        } else if (event->type() == QEvent::KeyPress) {
            toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        }
        if (toggle) {
            // A partial or missing state counts as off, so the first toggle checks the box.
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject* obj, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(obj);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            // The commit has to come first, because closing gives up the widget and its text with
            // it. EditNextItem then asks the view to edit the next cell.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && look_->cancelNewRow) {
            // The editor closes without its text first; then a line just added goes again.
            const bool handled = QStyledItemDelegate::eventFilter(obj, event);
            // Queued, so the row is removed only after this key event is done with the editor.
            // With the delegate as context, the call is dropped if the delegate is destroyed
            // first.
            QMetaObject::invokeMethod(
                this, [look = look_] { look->cancelNewRow(); }, Qt::QueuedConnection);
            return handled;
        }
    }
    return QStyledItemDelegate::eventFilter(obj, event);
}

}  // namespace qv
