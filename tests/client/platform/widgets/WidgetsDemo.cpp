// Shows the widgets the way the main window and the login dialog use them and
// saves a picture of the screen: widgets_demo main|menu|dialog out.png
// (run under xvfb-run; on the offscreen platform only the window is grabbed).
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/ApplicationMenu.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "client/platform/widgets/FramelessDialog.h"
#include "client/platform/widgets/Localizer.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/TreeView.h"

using namespace qv;

namespace {

// One large button, held as plain literals so that a whole group fits in a brace list. The text is
// UTF-8 and becomes a QString in AddGroup.
struct B {
    const char* name;
    const char* text;
    IconKind icon;
};

// Each call opens a new group on the tab, so the split into calls below is also the split into
// groups. Buttons keep the order of the list.
void AddGroup(RibbonTab* tab, std::initializer_list<B> buttons) {
    RibbonGroup* g = tab->addGroup();
    for (const B& b : buttons)
        g->addLargeButton(b.name, QString::fromUtf8(b.text), DrawnIcon(b.icon));
}

// Fills the ribbon tab by tab and then its application menu. The variable t is reused for each
// tab, so a group lands on the tab added last before it; moving a line past an addTab call moves
// its group to another tab.
void BuildRibbon(Ribbon* r) {
    r->setApplicationButtonText(QStringLiteral("系统"));
    RibbonTab* t = r->addTab(QStringLiteral("基础数据"));
    AddGroup(t, {{"B_B_BaseList", "系统字典", IconKind::Dictionary}, {"B_B_StepItemList", "阶梯方案", IconKind::TierScheme}});
    AddGroup(t, {{"B_B_DepartmentList", "小区目录", IconKind::Area}, {"B_B_StaffList", "员工目录", IconKind::Staff}});
    AddGroup(t, {{"B_B_ChargeType", "收费分类", IconKind::ChargeType}, {"B_B_ChargeList", "收费项目", IconKind::ChargeItem},
                 {"dxBarLargeButton16", "导入收费项目", IconKind::ImportItems}});
    // Built by hand because AddGroup makes large buttons only, and this group also needs a
    // drop-down button.
    RibbonGroup* g = t->addGroup();
    g->addLargeButton("B_B_GoodsType", QStringLiteral("业主分类"), DrawnIcon(IconKind::OwnerType));
    g->addLargeButton("B_B_HouseList", QStringLiteral("业主目录"), DrawnIcon(IconKind::Owner));
    // The returned action is kept because the two items below are attached to it, not to the
    // group.
    QAction* dd = g->addDropDownButton("B_B_Input_Goods", QStringLiteral("导入业主"), DrawnIcon(IconKind::ImportOwners));
    g->addDropDownItem(dd, "B_B_Input_GoodsInfo", QStringLiteral("业主资料"), DrawnIcon(IconKind::OwnerInfo));
    g->addDropDownItem(dd, "B_B_Input_GoodsPic1", QStringLiteral("业主图文"), DrawnIcon(IconKind::OwnerPictures));
    AddGroup(t, {{"B_B_Close1", "退出系统", IconKind::Exit}});
    t = r->addTab(QStringLiteral("业务"));
    AddGroup(t, {{"B_Y_NewYmx", "收据开单", IconKind::NewReceipt}, {"B_Y_Input_Bill", "批量导入收据", IconKind::ImportReceipts}});
    AddGroup(t, {{"dxBarLargeButton17", "收据查询", IconKind::ReceiptQuery}});
    AddGroup(t, {{"B_Y_BillMxTj", "收据明细统计", IconKind::DetailStats}, {"B_Y_BillHzTj", "收据汇总统计", IconKind::TotalStats}});
    t = r->addTab(QStringLiteral("短信"));
    AddGroup(t, {{"B_D_Cspz", "短信参数设置", IconKind::SmsSettings}});
    AddGroup(t, {{"B_D_Fsdx", "发送短信", IconKind::SmsSend}, {"B_D_Dxcx", "短信查询", IconKind::SmsQuery}});
    t = r->addTab(QStringLiteral("办公"));
    AddGroup(t, {{"dxBarLargeButton14", "记事本", IconKind::Notebook}, {"dxBarLargeButton15", "内部公告", IconKind::Notice}});
    AddGroup(t, {{"B_T_Dypz", "打印配置", IconKind::PrintSettings}});
    t = r->addTab(QStringLiteral("工具"));
    AddGroup(t, {{"B_T_Wdsz", "我的设置", IconKind::MySettings}});
    AddGroup(t, {{"dxBarLargeButton11", "备份数据", IconKind::Backup}});
    AddGroup(t, {{"dxBarLargeButton7", "刷新视图", IconKind::RefreshViews}, {"dxBarLargeButton8", "刷新主键值", IconKind::RefreshKeys},
                 {"dxBarLargeButton9", "刷新首拼码", IconKind::RefreshPinyin}, {"dxBarLargeButton10", "刷新电脑时间", IconKind::RefreshClock}});
    AddGroup(t, {{"dxBarLargeButton12", "安装目录", IconKind::ProgramFolder}, {"dxBarLargeButton13", "计算器", IconKind::Calculator}});
    t = r->addTab(QStringLiteral("窗口"));
    AddGroup(t, {{"dxBarLargeButton1", "层叠", IconKind::Cascade}, {"dxBarLargeButton2", "平铺", IconKind::Tile},
                 {"dxBarLargeButton3", "排列图标", IconKind::ArrangeIcons}, {"dxBarLargeButton4", "全部关闭", IconKind::CloseAll},
                 {"dxBarLargeButton5", "全部最小化", IconKind::MinimizeAll}});
    t = r->addTab(QStringLiteral("帮助"));
    AddGroup(t, {{"B_M_Update", "在线升级", IconKind::Upgrade}, {"dxBarLargeButton18", "升级日志", IconKind::UpgradeLog}});
    AddGroup(t, {{"B_M_URL", "官方网站", IconKind::Website}});
    AddGroup(t, {{"B_M_About", "关于我们", IconKind::About}});

    ApplicationMenu* m = r->applicationMenu();
    m->addItem("B_S_SysSet", QStringLiteral("系统设置"), QStringLiteral("设置账套的功能参数和单据编号"), DrawnIcon(IconKind::SystemSettings));
    // This entry is created and then hidden, so it exists under its name without showing in the
    // picture.
    m->addItem("B_S_InputData", QStringLiteral("数据导入"), QString(), DrawnIcon(IconKind::DataImport))->setVisible(false);
    m->addItem("B_S_SysLog", QStringLiteral("系统日志"), QStringLiteral("查看操作员的操作记录"), DrawnIcon(IconKind::SystemLog));
    m->addSeparator();
    m->addItem("B_S_ConCfg", QStringLiteral("服务器配置"), QStringLiteral("连接到另一台应用服务器"), DrawnIcon(IconKind::ServerConfig));
    m->addSeparator();
    m->addItem("B_S_EditMyPWD", QStringLiteral("更改登陆密码"), QStringLiteral("修改当前操作员的密码"), DrawnIcon(IconKind::Password));
    m->addItem("B_S_ChangeOP", QStringLiteral("更换操作员"), QStringLiteral("由另一位操作员登陆"), DrawnIcon(IconKind::ChangeOperator));
    // The only entry with a shortcut; it is set on what addItem returns, as the hiding above is.
    m->addItem("B_S_Lock", QStringLiteral("离开锁定"), QStringLiteral("暂时离开时锁定屏幕"), DrawnIcon(IconKind::Lock))
        ->setShortcut(Qt::Key_F12);
    m->addItem("B_S_ChangeAct", QStringLiteral("更换账套"), QStringLiteral("登陆到另一个账套"), DrawnIcon(IconKind::ChangeAccountSet));
    m->addSeparator();
    m->addItem("B_S_Close2", QStringLiteral("退出系统"), QStringLiteral("注销并退出程序"), DrawnIcon(IconKind::Exit));
    m->addSeparator();
}

// Content of the 业主目录 page: a tree at the left, a popup edit and a running indicator at the right.
// The widget is returned without a parent, and the MDI sub-window it is put into takes it over.
QWidget* TreeChild() {
    auto* w = new QWidget;
    auto* lay = new QGridLayout(w);
    auto* tree = new TreeView(w);
    // The two trailing numbers of each addNode call are positions in this list: 0 is the normal
    // picture and 1 the one for the selected node.
    tree->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    // The payloads are plain integers here, and parents are created before their children, so no
    // node has to be moved afterwards.
    QTreeWidgetItem* root = tree->addNode(nullptr, QStringLiteral("全部"), -1, 0, 1);
    QTreeWidgetItem* a = tree->addNode(root, QStringLiteral("住宅"), 1, 0, 1);
    tree->addNode(a, QStringLiteral("高层"), 2, 0, 1);
    tree->addNode(a, QStringLiteral("多层"), 3, 0, 1);
    tree->addNode(root, QStringLiteral("商铺"), 4, 0, 1);
    tree->addNode(root, QStringLiteral("车位"), 5, 0, 1);
    tree->expandAll();
    // With 住宅 selected and the tree expanded, the picture shows both node icons at once.
    tree->selectNode(a);
    tree->setFixedWidth(180);
    // The tree spans rows 0 to 2. Column 2 and row 2 take the spare space, so the edit and the
    // indicator stay near the top while the tree uses the full height.
    lay->addWidget(tree, 0, 0, 3, 1);
    lay->addWidget(new QLabel(QStringLiteral("所属小区：")), 0, 1);
    auto* pe = new PopupEdit(w);
    pe->setPlaceholderText(QStringLiteral("下拉选择"));
    lay->addWidget(pe, 0, 2);
    auto* ind = new ActivityIndicator(w);
    ind->setFixedSize(32, 32);
    ind->setBusy(true);
    lay->addWidget(ind, 1, 2, Qt::AlignCenter);
    lay->setColumnStretch(2, 1);
    lay->setRowStretch(2, 1);
    return w;
}

// Assembles the main window from top to bottom: ribbon, MDI area, page strip, with a status bar
// below. It is returned hidden and without a parent; main() gives it its size and shows it.
QMainWindow* MainWindow() {
    auto* mw = new QMainWindow;
    mw->setWindowTitle(QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
    auto* central = new QWidget(mw);
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* ribbon = new Ribbon(central);
    ribbon->setObjectName(QStringLiteral("Ribbon"));
    BuildRibbon(ribbon);
    col->addWidget(ribbon);
    auto* area = new QMdiArea(central);
    area->setBackground(QColor(0xab, 0xc4, 0xe4));
    // The area alone has a stretch factor, so it takes the height that the ribbon and the strip
    // leave over.
    col->addWidget(area, 1);
    auto* strip = new PageStrip(central);
    // The strip gets its area before the first page is added to it in the loop below.
    strip->setMdiArea(area);
    strip->setCloseHook([](int) { return false; });
    col->addWidget(strip);
    mw->setCentralWidget(central);
    // Three pages are opened. Only 业主目录 has real content; the other two show their caption in a
    // label.
    for (const QString& caption : {QStringLiteral("导航窗口"), QStringLiteral("业主目录"), QStringLiteral("收据查询")}) {
        QWidget* w = caption == QStringLiteral("业主目录") ? TreeChild() : new QLabel(caption);
        // The title is set on the inner widget, and the QMdiSubWindow made for it takes its own
        // title from there.
        w->setWindowTitle(caption);
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->resize(520, 300);
        sub->show();
        strip->addPage(sub);
    }
    // Pages count from 0, so this is 业主目录, the page with the tree, and not 收据查询, which was added
    // last.
    strip->setCurrentIndex(1);
    auto* sb = mw->statusBar();
    for (const QString& t : {QStringLiteral("就绪"), QStringLiteral("安装目录：/opt/quorvel"),
                             QStringLiteral("今天是：2021-06-26 星期六 五月十七"), QStringLiteral("演示账套"),
                             QStringLiteral("管理员(管理员权限)")}) {
        auto* l = new QLabel(t);
        l->setFrameShape(QFrame::StyledPanel);
        // The equal stretch factors let the five labels share the width of the status bar.
        sb->addWidget(l, 1);
    }
    return mw;
}

// Builds the login dialog: a plain picture at the left, the form at the right, and a search panel
// that drops down from the first two edits. It also starts the timer that opens the first popup,
// so the caller has to run an event loop for the list to appear.
FramelessDialog* LoginDialog() {
    auto* dlg = new FramelessDialog;
    dlg->resize(680, 518);
    auto* lay = new QGridLayout(dlg);
    lay->setContentsMargins(0, 0, 24, 16);
    auto* picture = new QLabel(dlg);
    // A filled pixmap stands for the picture; it has the 518 pixels of height the dialog is
    // resized to.
    QPixmap pm(388, 518);
    pm.fill(QColor(0x2b, 0x6c, 0xc4));
    picture->setPixmap(pm);
    lay->addWidget(picture, 0, 0, 8, 1);
    // A frameless window has no title bar to drag, so the picture serves as the place to move it
    // by.
    dlg->addDragHandle(picture);
    auto* act = new PopupEdit(dlg);
    act->setPlaceholderText(QStringLiteral("请选择操作员"));
    auto* user = new PopupEdit(dlg);
    user->setPlaceholderText(QStringLiteral("请选择操作员"));
    auto* pwd = new QLineEdit(dlg);
    pwd->setEchoMode(QLineEdit::Password);
    pwd->setPlaceholderText(QStringLiteral("请输入密码"));
    lay->addWidget(new QLabel(QStringLiteral("账   套：")), 1, 1);
    lay->addWidget(act, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("操作员：")), 2, 1);
    lay->addWidget(user, 2, 2);
    lay->addWidget(new QLabel(QStringLiteral("密   码：")), 3, 1);
    lay->addWidget(pwd, 3, 2);
    lay->addWidget(new QPushButton(QStringLiteral("登陆(&O)")), 4, 1);
    lay->addWidget(new QPushButton(QStringLiteral("取消(&C)")), 4, 2);
    // Rows 0 and 7 stretch equally, which centres form rows 1 to 4 vertically. The picture spans
    // rows 0 to 7 and has to cover both for this to line up.
    lay->setRowStretch(0, 1);
    lay->setRowStretch(7, 1);
    // The hidden panel is only a parent for the popup's frame: a child of a hidden widget does not
    // show, so the frame stays out of the form until an edit uses it.
    auto* panel = new QWidget(dlg);
    panel->hide();
    auto* frame = new QWidget(panel);
    // No layout manages the frame inside the panel, so its size is given here.
    frame->resize(300, 260);
    auto* fl = new QVBoxLayout(frame);
    auto* search = new QLineEdit(frame);
    search->setPlaceholderText(QStringLiteral("请输入查询内容"));
    fl->addWidget(search);
    auto* list = new TreeView(frame);
    for (const char* s : {"演示账套", "2021年账套", "测试账套"})
        list->addNode(nullptr, QString::fromUtf8(s));
    fl->addWidget(list);
    // Both edits share this one frame, so the same search line and list serve either of them.
    act->setPopupControl(frame);
    user->setPopupControl(frame);
    dlg->setEnterChain({act, user, pwd});
    // The timer fires only once main() runs the event loop, after the dialog has been shown, and
    // well before the picture is taken at 1200 ms.
    QTimer::singleShot(300, act, &PopupEdit::openPopup);
    return dlg;
}

// Every drawn picture at 32 and 16 pixels, for checking them side by side.
QWidget* IconSheet() {
    auto* w = new QWidget;
    auto* lay = new QGridLayout(w);
    // The loop casts each number from 0 to this one, so RecordCancel has to be the last IconKind
    // and the values must have no gaps; a kind added after it would be missing from the sheet.
    const int last = static_cast<int>(IconKind::RecordCancel);
    for (int i = 0; i <= last; ++i) {
        auto* big = new QLabel(w);
        big->setPixmap(DrawnPixmap(static_cast<IconKind>(i), 32));
        auto* small = new QLabel(w);
        small->setPixmap(DrawnPixmap(static_cast<IconKind>(i), 16));
        // Twelve kinds make a band of two grid rows, the large picture above the small one. Kind
        // 17 gives 17 / 12 = 1 and 17 % 12 = 5, so it sits in column 5 of rows 2 and 3.
        lay->addWidget(big, (i / 12) * 2, i % 12, Qt::AlignCenter);
        lay->addWidget(small, (i / 12) * 2 + 1, i % 12, Qt::AlignCenter);
    }
    int col = 0;
    for (const auto& [c, g] : {std::pair{QColor(0xf0, 0x8a, 0x24), QStringLiteral("待")},
                               std::pair{QColor(0x3a, 0x9a, 0x3a), QStringLiteral("审")},
                               std::pair{QColor(0xd0, 0x3a, 0x2e), QStringLiteral("废")}}) {
        auto* l = new QLabel(w);
        l->setPixmap(DrawnStatusPixmap(c, g));
        // Row 10 is free as long as the kinds fill at most five bands, rows 0 to 9, which is 60
        // kinds. A 61st would land in row 10 too, on top of the first status picture.
        lay->addWidget(l, 10, col++, Qt::AlignCenter);
    }
    w->resize(640, 420);
    return w;
}

}  // namespace

// Chooses a window by the first argument, shows it, and leaves the rest to timers: popups open
// after 300 ms, and the picture is saved after 1200 ms, which also ends the program. Besides the
// modes named at the top, icons shows the icon sheet; an unknown mode gives the main window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Done before the application font is set, since Tahoma may not be installed and then needs a
    // substitute.
    InstallFontSubstitutes();
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    app.setFont(f);
    // The path starts from the program's own directory, so the working directory does not matter;
    // the bin directory is looked for three levels up.
    Localizer::instance().activate(QCoreApplication::applicationDirPath() + QStringLiteral("/../../../bin"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("shot.png");
    QWidget* shown = nullptr;
    if (mode == QStringLiteral("icons")) {
        shown = IconSheet();
        shown->show();
    } else if (mode == QStringLiteral("dialog")) {
        FramelessDialog* d = LoginDialog();
        d->show();
        d->centreOnScreen();
        shown = d;
    } else {
        QMainWindow* mw = MainWindow();
        mw->resize(1280, 800);
        mw->show();
        shown = mw;
        if (mode == QStringLiteral("menu")) {
            auto* r = mw->findChild<Ribbon*>();
            // The delay lets the window come up first. The menu then has about 900 ms to appear
            // before the picture is taken.
            QTimer::singleShot(300, r, &Ribbon::showApplicationMenu);
        }
    }
    // The lambda holds shown, out and app by reference. That works because it runs inside
    // app.exec() below, while main's locals still exist.
    QTimer::singleShot(1200, [&] {
        QPixmap pm;
        // Popups and menus are windows of their own, so only a grab of the whole screen includes
        // them. On other platforms, or if that grab comes back empty, the widget is drawn by
        // itself.
        if (QGuiApplication::platformName() == QStringLiteral("xcb"))
            pm = QGuiApplication::primaryScreen()->grabWindow(0);
        if (pm.isNull())
            pm = shown->grab();
        pm.save(out);
        app.quit();
    });
    return app.exec();
}
