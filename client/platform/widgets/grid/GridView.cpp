/*
 * Paints and drives a grid on top of QTreeView, with header section 0 as the indicator column, so
 * grid column c sits in section c + 1. drawRow asks the model for the row's kind and paints group
 * and group footer rows itself, leaving data rows to Qt; the mouse and key handlers branch on the
 * same kinds. Cell movement goes through moveCursor, which searches with neighbourCell and
 * firstEditableIn and may append a row. Header and view read one look object through plain
 * pointers, so it must outlive both.
 */
#include "client/platform/widgets/grid/GridView.h"

#include <QApplication>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "client/platform/widgets/grid/DisplayFormat.h"
#include "client/platform/widgets/grid/GridDelegate.h"
#include "client/platform/widgets/grid/GridIndicator.h"
#include "client/platform/widgets/grid/GridModel.h"

namespace qv {

namespace {

// The box is at most 13 pixels square and keeps 3 pixels clear above and below in low headers: a
// height of 24 gives 13 pixels starting 5 down, a height of 16 gives 10 starting 3 down. Painting
// and selectAllBox both use this, so the drawn box and the reported one agree.
QRect HeaderCheckRect(const QRect& section) {
    const int s = std::min(13, section.height() - 6);
    return QRect(section.left() + 3, section.top() + (section.height() - s) / 2, s, s);
}

// Only the right and bottom edges are drawn; the neighbours above and to the left supply the other
// two, which keeps the lines one pixel wide.
void Bevel(QPainter* p, const QRect& r) {
    p->setPen(syscolor::kBtnShadow);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
}

}  // namespace

// ---------------------------------------------------------------- header

GridHeader::GridHeader(const GridLook* look, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), look_(look) {
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
}

void GridHeader::setSelectAllState(Qt::CheckState s) {
    if (s == selectAll_) return;
    selectAll_ = s;
    // Only the indicator section is repainted, as nothing else in the header depends on this
    // state.
    viewport()->update(QRect(sectionViewportPosition(0), 0, sectionSize(0), height()));
}

QRect GridHeader::selectAllBox() const {
    // An empty rectangle tells the caller that there is no box, either because check boxes are off
    // or because the header has no sections yet.
    if (!look_->checkBoxes || count() == 0) return {};
    return HeaderCheckRect(QRect(sectionViewportPosition(0), 0, sectionSize(0), height()));
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != 0) {
        QHeaderView::paintSection(p, rect, logicalIndex);
        return;
    }
    p->save();
    const GridStyle& hs = look_->styles.header;
    // An invalid background would not fill as a colour, so the button face stands in for it.
    const QBrush brush(hs.background.isValid() ? hs.background : syscolor::kBtnFace);
    p->fillRect(rect, brush);
    QRect bounds = rect.adjusted(0, 0, -1, -1);
    if (look_->checkBoxes) {
        const QRect box = HeaderCheckRect(rect);
        DrawCheckMark(p, box, selectAll_);
        // The row number area begins after the box. In a section 24 high the box spans 3 to 15
        // pixels from the left, so the area starts at 18.
        bounds.setLeft(box.right() + 3);
    }
    IndicatorCell cell;
    cell.kind = IndicatorCellKind::Header;
    cell.bounds = bounds;
    cell.brush = brush;
    cell.font = hs.font;
    cell.windowText = hs.text.isValid() ? hs.text : syscolor::kWindowText;
    // The header's text sits below the header's top padding like the captions beside it.
    cell.bounds.setTop(rect.top() + std::max(0, (rect.height() - QFontMetrics(hs.font).height()) / 2) - 1);
    DrawIndicatorRowNo(p, cell);
    // The edge lines come last, or the fill and the cell drawing could cover them.
    Bevel(p, rect);
    p->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* e) {
    // A left press anywhere in section 0 counts, not just on the box. It is kept from QHeaderView,
    // which would otherwise start its own section handling, and the flag makes sure the matching
    // release is kept from it as well.
    if (look_->checkBoxes && e->button() == Qt::LeftButton && logicalIndexAt(e->position().toPoint()) == 0) {
        pressedIndicator_ = true;
        e->accept();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
    if (pressedIndicator_) {
        pressedIndicator_ = false;
        // Releasing outside section 0 cancels the click. The tick is not changed here: the
        // signal's receiver decides and reports back through setSelectAllState.
        if (logicalIndexAt(e->position().toPoint()) == 0) emit selectAllClicked();
        e->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- view

GridView::GridView(const GridLook* look, QWidget* parent) : QTreeView(parent), look_(look) {
    // The custom header must be installed before the header() calls below, which would otherwise
    // configure the one it replaces.
    setHeader(new GridHeader(look, this));
    // Lets Qt measure one row and take the rest as equal, so group, footer and data rows must all
    // share one height.
    setUniformRowHeights(true);
    // With no decoration and no indentation, rows inside a group line up with the header's
    // sections. The expand sign is painted by drawGroupRow instead.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    // mouseDoubleClickEvent does the toggling, so that it can treat each row kind differently.
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own row focus frame would tint the whole row; the grid draws its own.
    setAllColumnsShowFocus(false);
    // Clicks and keys don't open an editor through Qt's own triggers; editing has to be started by
    // a call.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// Null when there is no model or it is of another class, which is why the event handlers test the
// result before using it.
GridModel* GridView::gridModel() const { return qobject_cast<GridModel*>(model()); }

QRect GridView::groupSignRect(const QRect& rowRect) const {
    // The sign starts 4 pixels right of the indicator column and moves with horizontal scrolling.
    // With an indicator 30 wide at 0 and a row 21 high, it is at x 34, 6 pixels below the row's
    // top. Painting and click testing share this rectangle.
    const int x = header()->sectionViewportPosition(0) + header()->sectionSize(0) + 4;
    const int s = 9;
    return QRect(x, rowRect.top() + (rowRect.height() - s) / 2, s, s);
}

void GridView::drawGroupRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridModel* m = gridModel();
    // Group rows are the top level of the model, so the row number serves as the group number.
    const int g = index.row();
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    const GridStyles& st = look_->styles;
    const int ix = header()->sectionViewportPosition(0), iw = header()->sectionSize(0);
    const QRect ind(ix, row.top(), iw, row.height());
    p->fillRect(ind, st.indicator.background.isValid() ? st.indicator.background : syscolor::kBtnFace);
    Bevel(p, ind);
    // Sections can't be moved, so the last one is also the rightmost. The fill below reaches to
    // its edge or the viewport's, whichever is further, leaving no bare strip beside narrow
    // columns.
    const int end = header()->sectionViewportPosition(header()->count() - 1) + header()->sectionSize(header()->count() - 1);
    const QRect area(ind.right() + 1, row.top(), std::max(end, row.width()) - ind.right() - 1, row.height());
    p->fillRect(area, st.group.background.isValid() ? st.group.background : syscolor::kWindow);

    const QRect sign = groupSignRect(row);
    p->setPen(syscolor::kGray);
    p->setBrush(Qt::white);
    p->drawRect(sign);
    p->setPen(syscolor::kWindowText);
    p->drawLine(sign.left() + 2, sign.center().y(), sign.right() - 2, sign.center().y());
    // The horizontal stroke alone is a minus for an open group; the added vertical stroke makes it
    // a plus for a closed one.
    if (!isExpanded(index)) p->drawLine(sign.center().x(), sign.top() + 2, sign.center().x(), sign.bottom() - 2);

    // Summaries shown in the group row stand under their columns; the caption takes the room before them.
    int captionEnd = area.right();
    for (int c = 0; c < m->gridColumnCount(); ++c) {
        const QString t = m->groupSummaryText(g, c, SummaryPosition::GroupRow);
        if (t.isEmpty()) continue;
        const QRect cell(header()->sectionViewportPosition(c + 1), row.top(), header()->sectionSize(c + 1), row.height());
        // The minimum keeps the leftmost summary's edge whatever the loop order: summaries
        // starting at 200 and 320 end the caption at 198.
        captionEnd = std::min(captionEnd, cell.left() - 2);
        p->fillRect(cell.adjusted(1, 2, -1, -2), st.groupSummary.background.isValid() ? st.groupSummary.background
                                                                                      : syscolor::kWindow);
        p->setFont(st.groupSummary.font);
        p->setPen(st.groupSummary.text);
        // Only a real summary whose format shows a number is aligned right, under the column's
        // figures; caption-like text stays left.
        const bool numeric = FormatShowsNumber(m->columns()[static_cast<size_t>(c)].groupSummary.format) &&
                             m->columns()[static_cast<size_t>(c)].groupSummary.kind != SummaryKind::None;
        p->drawText(cell.adjusted(3, 0, -4, 0), (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(st.groupSummary.font).elidedText(t, Qt::ElideRight, cell.width() - 7));
    }
    p->setFont(st.group.font);
    p->setPen(st.group.text);
    // The caption is placed after the loop because its room depends on captionEnd. The width is
    // held at 0 when a summary begins before the sign's right side, as scrolling can cause.
    const QRect cap(sign.right() + 5, row.top(), std::max(0, captionEnd - sign.right() - 5), row.height());
    const QString text = m->group(g).text;
    p->drawText(cap, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(st.group.font).elidedText(text, Qt::ElideRight, cap.width()));
    p->setPen(syscolor::kBtnShadow);
    p->drawLine(area.bottomLeft(), area.bottomRight());
}

void GridView::drawGroupFooter(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridModel* m = gridModel();
    // The group is asked of the model; unlike in drawGroupRow, index.row() is not taken as the
    // group number.
    const int g = m->groupOf(index);
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    const GridStyles& st = look_->styles;
    p->fillRect(row, syscolor::kBtnFace);
    const QRect ind(header()->sectionViewportPosition(0), row.top(), header()->sectionSize(0), row.height());
    Bevel(p, ind);
    for (int c = 0; c < m->gridColumnCount(); ++c) {
        const QString t = m->groupSummaryText(g, c, SummaryPosition::Footer);
        if (t.isEmpty()) continue;
        const QRect cell(header()->sectionViewportPosition(c + 1), row.top(), header()->sectionSize(c + 1), row.height());
        // drawRect outlines one pixel past the rectangle on the right and bottom, so trimming 2
        // there and 1 on the left and top leaves an even one-pixel gap around the box.
        const QRect box = cell.adjusted(1, 1, -2, -2);
        p->fillRect(box, st.footer.background.isValid() ? st.footer.background : syscolor::kWindow);
        p->setPen(syscolor::kBtnShadow);
        p->drawRect(box);
        p->setFont(st.footer.font);
        p->setPen(st.footer.text);
        const auto& spec = m->columns()[static_cast<size_t>(c)].groupSummary;
        const bool numeric = FormatShowsNumber(spec.format);
        p->drawText(box.adjusted(3, 0, -3, 0), (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(st.footer.font).elidedText(t, Qt::ElideRight, box.width() - 6));
    }
}

void GridView::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridModel* m = gridModel();
    // Without a GridModel the row counts as data and Qt paints it, so the two painters below can
    // use the model unchecked.
    const auto kind = m ? m->rowKind(index) : GridModel::DataRow;
    // The group painters change pen, brush and font on Qt's shared painter; restoring it keeps
    // those out of the rows painted next.
    p->save();
    if (kind == GridModel::GroupRow) drawGroupRow(p, option, index);
    else if (kind == GridModel::GroupFooterRow) drawGroupFooter(p, option, index);
    p->restore();
    if (kind != GridModel::DataRow) return;
    QTreeView::drawRow(p, option, index);
    // The focused row of a list: a dotted frame over its cells (line grids frame the focused cell instead).
    const QModelIndex cur = currentIndex();
    // Parents are compared as well as rows, since row numbers start again in each group. The
    // column is left out because the frame surrounds the whole row.
    if (!look_->editable && hasFocus() && cur.isValid() && cur.row() == index.row() && cur.parent() == index.parent()) {
        const int left = header()->sectionViewportPosition(0) + header()->sectionSize(0);
        const int last = header()->count() - 1;
        const int right = header()->sectionViewportPosition(last) + header()->sectionSize(last);
        p->save();
        const bool selected = selectionModel()->isRowSelected(index.row(), index.parent());
        // A selected row has its own background, so the frame takes the selection's text colour to
        // stay visible on it.
        p->setPen(QPen(selected ? look_->styles.selection.text : syscolor::kWindowText, 1, Qt::DotLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(left, option.rect.top(), right - left - 2, option.rect.height() - 2));
        p->restore();
    }
}

void GridView::paintEvent(QPaintEvent* e) {
    QTreeView::paintEvent(e);
    // The base call has finished with its painter by now, so a second one may open on the
    // viewport. Only top-level rows are counted: a grid whose groups are all closed is not empty.
    if (model() && model()->rowCount() == 0 && !look_->noDataText.isEmpty()) {
        QPainter p(viewport());
        p.setFont(look_->styles.content.font);
        p.setPen(syscolor::kWindowText);
        p.drawText(QRect(0, 8, viewport()->width(), look_->rowHeight), Qt::AlignHCenter | Qt::AlignTop, look_->noDataText);
    }
}

void GridView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    GridModel* m = gridModel();
    if (idx.isValid() && m && e->button() == Qt::LeftButton) {
        const auto kind = m->rowKind(idx);
        if (kind == GridModel::GroupRow) {
            const QModelIndex gi = idx.siblingAtColumn(0);
            // The 9-pixel sign is widened by 3 on each side, giving a 15-pixel target. A press
            // elsewhere on the row only makes it current.
            if (groupSignRect(visualRect(gi)).adjusted(-3, -3, 3, 3).contains(e->position().toPoint())) setExpanded(gi, !isExpanded(gi));
            // NoUpdate moves the current index and leaves the selection alone, so visiting a group
            // doesn't clear the selected rows.
            selectionModel()->setCurrentIndex(gi, QItemSelectionModel::NoUpdate);
            setFocus();
            return;
        }
        // A footer press is swallowed: current row, selection and focus stay as they were.
        if (kind == GridModel::GroupFooterRow) return;
        if (look_->checkBoxes && idx.column() == 0) {
            // A tick is the row's selection, so a click toggles this row alone. Passing it to the
            // base class would clear the other rows, as a plain click does in extended selection.
            selectionModel()->select(idx, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
            setFocus();
            return;
        }
    }
    QTreeView::mousePressEvent(e);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    GridModel* m = gridModel();
    if (idx.isValid() && m && e->button() == Qt::LeftButton) {
        const auto kind = m->rowKind(idx);
        if (kind == GridModel::GroupRow) {
            const QModelIndex gi = idx.siblingAtColumn(0);
            // Here the whole group row toggles, not just the sign. On the sign the first press has
            // already toggled once, so a double click there ends in the state it began with.
            setExpanded(gi, !isExpanded(gi));
            return;
        }
        if (kind == GridModel::GroupFooterRow) return;
        if (look_->checkBoxes && idx.column() == 0) {
            mousePressEvent(e);  // the second click of a double click ticks again
            return;
        }
    }
    QTreeView::mouseDoubleClickEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e) {
    GridModel* m = gridModel();
    const QModelIndex cur = currentIndex();
    // While an editor is open, or with a modifier held, keys keep Qt's own meaning.
    if (m && state() != QAbstractItemView::EditingState && e->modifiers() == Qt::NoModifier) {
        const bool dataRow = cur.isValid() && m->rowKind(cur) == GridModel::DataRow;
        // Space toggles the row unless the current cell is checkable itself; then the key goes on
        // to Qt, which changes that cell.
        if (e->key() == Qt::Key_Space && look_->checkBoxes && dataRow &&
            !(cur.flags() & Qt::ItemIsUserCheckable)) {
            selectionModel()->select(cur, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            return;
        }
        // Escape is used up only if the callback reports that it cancelled a new row; otherwise it
        // goes on to the base class.
        if (e->key() == Qt::Key_Escape && look_->editable && look_->cancelNewRow && look_->cancelNewRow()) return;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && look_->editable) {
            // Enter takes the same path as MoveNext, so on the last cell it can append a row. The
            // key is used up even when there is nowhere to go.
            const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
            if (next.isValid() && next != cur)
                selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
    QTreeView::keyPressEvent(e);
}

QModelIndex GridView::firstEditableIn(const QModelIndex& rowIndex, bool fromStart) const {
    GridModel* m = gridModel();
    if (!m || !rowIndex.isValid()) return {};
    const int n = m->columnCount();
    // Runs n - 1 times because column 0, the indicator, is never a target. With n = 4 it visits 1,
    // 2, 3 from the start, or 3, 2, 1 from the end.
    for (int k = 0; k < n - 1; ++k) {
        const int col = fromStart ? 1 + k : n - 1 - k;
        if (isColumnHidden(col)) continue;
        const QModelIndex i = rowIndex.siblingAtColumn(col);
        // In a grid that isn't editable any visible column will do; in an editable one, read-only
        // cells are passed over.
        if (!look_->editable || (i.flags() & Qt::ItemIsEditable)) return i;
    }
    return {};
}

QModelIndex GridView::neighbourCell(const QModelIndex& from, bool forward) const {
    GridModel* m = gridModel();
    if (!m || !from.isValid() || m->rowKind(from) != GridModel::DataRow) return {};
    const int n = m->columnCount();
    for (int col = from.column() + (forward ? 1 : -1); col >= 1 && col < n; col += forward ? 1 : -1) {
        if (isColumnHidden(col)) continue;
        const QModelIndex i = from.siblingAtColumn(col);
        if (!look_->editable || (i.flags() & Qt::ItemIsEditable)) return i;
    }
    // View rows number the shown rows across groups, so the step can leave a group where
    // from.row() could not. Only the adjoining row is tried: if it offers no cell, the result is
    // invalid. Going back enters it from its right end.
    const int vr = m->viewRowOf(from) + (forward ? 1 : -1);
    if (vr < 0 || vr >= m->viewRowCount()) return {};
    return firstEditableIn(m->indexOfViewRow(vr, 0), forward);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    GridModel* m = gridModel();
    const QModelIndex cur = currentIndex();
    if (!m || !cur.isValid()) return QTreeView::moveCursor(action, modifiers);
    const auto kind = m->rowKind(cur);
    if (kind == GridModel::GroupRow && (action == MoveLeft || action == MoveRight)) {
        // Left closes the group and Right opens it. Returning the current index keeps the cursor
        // on the group row.
        setExpanded(cur.siblingAtColumn(0), action == MoveRight);
        return cur;
    }
    if (kind != GridModel::DataRow) return QTreeView::moveCursor(action, modifiers);
    switch (action) {
        case MoveNext:
        case MoveRight: {
            QModelIndex n = neighbourCell(cur, true);
            // Only MoveNext may append, so Right stops at the last cell. appendRow is tested last
            // because calling it adds the row, and it must run only once every other condition
            // holds.
            if (!n.isValid() && action == MoveNext && allowAppend && appendRow && appendRow()) {
                // The count is read after the append, so the last view row is the one just added.
                const int last = m->viewRowCount() - 1;
                n = firstEditableIn(m->indexOfViewRow(last, 0), true);
            }
            // With no neighbour the current cell is returned, so the caller has a valid index and
            // the cursor stays put.
            return n.isValid() ? n : cur;
        }
        case MovePrevious:
        case MoveLeft: {
            const QModelIndex n = neighbourCell(cur, false);
            return n.isValid() ? n : cur;
        }
        default: return QTreeView::moveCursor(action, modifiers);
    }
}

void GridView::finishEditing() {
    if (!editing()) return;
    // The editor is a child of the viewport: the focused one, else the one shown.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport()) editor = editor->parentWidget();
    if (!editor)
        for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) {
                editor = w;
                break;
            }
    if (!editor) return;
    // The value must be committed before closing, since closeEditor disposes of the widget and its
    // text. NoHint keeps Qt from opening an editor in a neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace qv
