#pragma once
// The ribbon's application menu: a drop-down of large items, each with a
// picture, a caption and a line of description, separated into blocks.
// Items are actions, so their shortcuts work while the menu is shut; the menu
// shows no shortcut texts.
#include <QAbstractButton>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>

class QAction;
class QVBoxLayout;

namespace qv {

class ApplicationMenuItem : public QAbstractButton {
    Q_OBJECT
public:
    ApplicationMenuItem(QAction* action, QWidget* parent);
    QAction* action() const { return action_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void sync();
    QPointer<QAction> action_;
    bool hover_ = false;
};

class ApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit ApplicationMenu(QWidget* parent = nullptr);

    // The item's description is kept in the action's "description" property.
    QAction* addItem(const QString& objectName, const QString& text, const QString& description,
                     const QIcon& icon);
    void addSeparator();
    QList<QAction*> items() const { return actions_; }
    ApplicationMenuItem* itemWidget(QAction* action) const;

    void popupAt(const QPoint& globalPos);

signals:
    void itemTriggered(QAction* action);
    void itemAdded(QAction* action);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVBoxLayout* layout_;
    QList<QAction*> actions_;
    QHash<QAction*, ApplicationMenuItem*> widgets_;
};

}  // namespace qv
