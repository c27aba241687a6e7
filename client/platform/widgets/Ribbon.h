#pragma once
// An office-style ribbon: an application button that opens the application
// menu, a row of tabs, and under the current tab its groups of large buttons
// (picture above, caption below). A button is an action named after its
// component (B_B_BaseList, …); a drop-down button opens a menu of further
// actions. Every action of the ribbon and of its application menu can be
// found by name, and their shortcuts work in the ribbon's window.
#include <QIcon>
#include <QList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qv {

class ApplicationMenu;
class Ribbon;

class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(Ribbon* ribbon, const QString& caption, QWidget* parent);

    QString caption() const;
    // A large button that triggers the returned action.
    QAction* addLargeButton(const QString& objectName, const QString& text, const QIcon& icon);
    // A large button that drops a menu; add its items with addDropDownItem().
    QAction* addDropDownButton(const QString& objectName, const QString& text, const QIcon& icon);
    QAction* addDropDownItem(QAction* dropDown, const QString& objectName, const QString& text,
                             const QIcon& icon);
    QList<QToolButton*> buttons() const { return buttons_; }

private:
    QToolButton* makeButton(QAction* action);

    Ribbon* ribbon_;
    QLabel* caption_;
    QHBoxLayout* row_;
    QList<QToolButton*> buttons_;
};

class RibbonTab : public QWidget {
    Q_OBJECT
public:
    RibbonTab(Ribbon* ribbon, const QString& caption, QWidget* parent);
    QString caption() const { return caption_; }
    RibbonGroup* addGroup(const QString& caption = QString());
    QList<RibbonGroup*> groups() const { return groups_; }

private:
    Ribbon* ribbon_;
    QString caption_;
    QHBoxLayout* row_;
    QList<RibbonGroup*> groups_;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    RibbonTab* addTab(const QString& caption);
    int tabCount() const { return static_cast<int>(tabs_.size()); }
    RibbonTab* tab(int index) const { return tabs_.value(index); }
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return tabBar_; }

    void setApplicationButtonText(const QString& text);
    QString applicationButtonText() const;
    QToolButton* applicationButton() const { return appButton_; }
    ApplicationMenu* applicationMenu() const { return appMenu_; }
    void showApplicationMenu();

    // The button or menu action with this object name, or nullptr.
    QAction* action(const QString& objectName) const;
    QList<QAction*> allActions() const;
    // The large button of a ribbon action, or nullptr.
    QToolButton* buttonFor(const QAction* action) const;

    // Called by groups and the application menu: keeps shortcuts alive.
    void registerAction(QAction* action);

signals:
    void currentChanged(int index);

private:
    QToolButton* appButton_;
    ApplicationMenu* appMenu_;
    QTabBar* tabBar_;
    QStackedWidget* pages_;
    QList<RibbonTab*> tabs_;
    QList<QAction*> actions_;
};

}  // namespace qv
