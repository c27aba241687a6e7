/*
 * Keeps each node's payload and two image indexes as item data in column 0 and works out the shown
 * icon from them. Setting the pictures, setting a node's indexes and changing the selection all
 * end in applyImage(), so no icon has to be remembered. Searches, positions and counts build a
 * fresh flat list with allNodes(), which costs a walk of the whole tree per call.
 */
#include "client/platform/widgets/TreeView.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace qv {

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setSelectionAlwaysVisible(true);
    // Both the node that lost the selection and the one that gained it need another picture, so
    // the whole tree is refreshed.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TreeView::refreshImages);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { emit nodeClicked(it); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it, int) { emit nodeDoubleClicked(it); });
}

void TreeView::setImages(const QList<QIcon>& images) {
    images_ = images;
    refreshImages();
}

QTreeWidgetItem* TreeView::addNode(QTreeWidgetItem* parent, const QString& text, const QVariant& payload,
                                   int image, int selectedImage) {
    // The item's constructor attaches it to its parent or to the tree, which then owns it.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, text);
    node->setData(0, PayloadRole, payload);
    setNodeImages(node, image, selectedImage);
    return node;
}

void TreeView::moveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent) {
    if (!node || node == newParent)
        return;
    // Never under its own subtree: that would cut the branch off the tree.
    for (QTreeWidgetItem* p = newParent; p; p = p->parent()) {
        if (p == node)
            return;
    }
    // The view forgets that a node is open once it is taken out, so the state is read before and
    // set again after the node is back in the tree.
    const bool wasExpanded = node->isExpanded();
    QTreeWidgetItem* taken = nullptr;
    if (QTreeWidgetItem* old = node->parent())
        taken = old->takeChild(old->indexOfChild(node));
    else
        taken = takeTopLevelItem(indexOfTopLevelItem(node));
    if (!taken)
        return;
    if (newParent)
        newParent->addChild(taken);
    else
        addTopLevelItem(taken);
    taken->setExpanded(wasExpanded);
}

// A null node gives an invalid QVariant, which payloadAs() turns into nullopt.
QVariant TreeView::nodePayload(const QTreeWidgetItem* node) {
    return node ? node->data(0, PayloadRole) : QVariant();
}

void TreeView::setNodePayload(QTreeWidgetItem* node, const QVariant& payload) {
    if (node)
        node->setData(0, PayloadRole, payload);
}

void TreeView::setNodeImages(QTreeWidgetItem* node, int image, int selectedImage) {
    if (!node)
        return;
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selectedImage);
    applyImage(node, node->isSelected());
}

// A selected node without a selected picture uses its normal one: image 2 with selectedImage -1
// shows picture 2 in both states. An index outside the list, such as 7 with five pictures, clears
// the icon.
void TreeView::applyImage(QTreeWidgetItem* node, bool selected) {
    int index = node->data(0, selected ? SelectedImageRole : ImageRole).toInt();
    if (selected && index < 0)
        index = node->data(0, ImageRole).toInt();
    node->setIcon(0, (index >= 0 && index < images_.size()) ? images_.at(index) : QIcon());
}

void TreeView::refreshImages() {
    for (QTreeWidgetItem* node : allNodes())
        applyImage(node, node->isSelected());
}

// The current item can be unselected, for instance after clearSelection(), so it counts only while
// selected. Otherwise the first selected item is taken.
QTreeWidgetItem* TreeView::selectedNode() const {
    QTreeWidgetItem* cur = currentItem();
    if (cur && cur->isSelected())
        return cur;
    const auto sel = selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

// Null clears both the selection and the current item. Clearing the selection alone would leave
// keyboard actions such as Return on the old node.
void TreeView::selectNode(QTreeWidgetItem* node) {
    if (!node) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
    scrollToItem(node);
}

// Visits a node before its children. With top-level nodes A and D and children B and C under A,
// the list is A, B, C, D, so absoluteIndex(D) is 3. The lambda is held in a std::function so that
// it can call itself.
QList<QTreeWidgetItem*> TreeView::allNodes() const {
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
        out.append(n);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

// Gives -1 for null and for a node that is not in this tree. The number holds only until nodes are
// added, moved or removed.
int TreeView::absoluteIndex(const QTreeWidgetItem* node) const {
    const auto nodes = allNodes();
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i) == node)
            return i;
    }
    return -1;
}

QTreeWidgetItem* TreeView::nodeAt(int index) const {
    const auto nodes = allNodes();
    return (index >= 0 && index < nodes.size()) ? nodes.at(index) : nullptr;
}

QTreeWidgetItem* TreeView::findNode(const std::function<bool(const QTreeWidgetItem*)>& match) const {
    for (QTreeWidgetItem* n : allNodes()) {
        if (match(n))
            return n;
    }
    return nullptr;
}

// Copies the focused highlight colours to the unfocused state. Switching off reads the style's own
// palette, because the tree's palette has been overwritten by then.
void TreeView::setSelectionAlwaysVisible(bool on) {
    QPalette pal = palette();
    if (on) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        const QPalette base = style()->standardPalette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Inactive, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     base.color(QPalette::Inactive, QPalette::HighlightedText));
    }
    setPalette(pal);
}

// Return and Enter end here and do not reach the base class. The signal carries null when there is
// no current node, so receivers must check.
void TreeView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit enterPressed(currentItem());
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

}  // namespace qv
