#pragma once
// A read-only tree of captioned nodes. Each node carries a payload (any
// copyable value in a QVariant, such as a category node record), a picture
// index into the tree's image list and a second index used while the node is
// selected.
#include <QIcon>
#include <QList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <optional>

namespace qv {

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int PayloadRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;
    static constexpr int SelectedImageRole = Qt::UserRole + 3;

    explicit TreeView(QWidget* parent = nullptr);

    // The pictures that node image indexes refer to.
    void setImages(const QList<QIcon>& images);
    const QList<QIcon>& images() const { return images_; }

    // Appends a node as the last child of parent (nullptr: top level).
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, const QVariant& payload = {},
                             int image = -1, int selectedImage = -1);
    // Moves a node (with its subtree) to be the last child of newParent (nullptr: top level).
    void moveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent);
    void clearNodes() { clear(); }

    static QVariant nodePayload(const QTreeWidgetItem* node);
    static void setNodePayload(QTreeWidgetItem* node, const QVariant& payload);
    template <class T>
    static std::optional<T> payloadAs(const QTreeWidgetItem* node) {
        const QVariant v = nodePayload(node);
        if (!v.isValid() || !v.canConvert<T>())
            return std::nullopt;
        return v.value<T>();
    }
    void setNodeImages(QTreeWidgetItem* node, int image, int selectedImage);

    // The current node when it is selected, else nullptr.
    QTreeWidgetItem* selectedNode() const;
    void selectNode(QTreeWidgetItem* node);
    // Position in a walk of every node, parents before children (0 is the first top-level node).
    int absoluteIndex(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* nodeAt(int absoluteIndex) const;
    QList<QTreeWidgetItem*> allNodes() const;
    QTreeWidgetItem* findNode(const std::function<bool(const QTreeWidgetItem*)>& match) const;
    int nodeCount() const { return static_cast<int>(allNodes().size()); }

    // The selection keeps its colour while the tree has no focus.
    void setSelectionAlwaysVisible(bool on);

signals:
    void nodeClicked(QTreeWidgetItem* node);
    void nodeDoubleClicked(QTreeWidgetItem* node);
    void enterPressed(QTreeWidgetItem* node);  // Return or Enter on the current node

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refreshImages();
    void applyImage(QTreeWidgetItem* node, bool selected);

    QList<QIcon> images_;
};

}  // namespace qv
