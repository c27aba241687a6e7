// The main window's ribbon, application menu and status bar.
#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "client/platform/widgets/ApplicationMenu.h"
#include "client/platform/system/DesktopOpen.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Globals.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/startup/ShellWidgets.h"

namespace qv {

namespace {

// Holds bare pointers, which is enough because the rows are built from string literals that live
// as long as the program.
struct Button {
    const char* component;
    const char* caption;
    IconKind icon;
};

// Commands the frame itself runs; every other button is a module command.
bool IsFrameCommand(const QString& component) {
    // Also holds two names that have no handler in BuildRibbon: B_S_InputData, which is hidden,
    // and B_B_Input_Goods, which just opens its menu. Being listed here keeps them from being
    // connected to RunModuleCommand.
    static const QStringList frame = {
        QStringLiteral("dxBarLargeButton1"), QStringLiteral("dxBarLargeButton2"), QStringLiteral("dxBarLargeButton3"),
        QStringLiteral("dxBarLargeButton4"), QStringLiteral("dxBarLargeButton5"), QStringLiteral("B_B_Close1"),
        QStringLiteral("B_S_Close2"),        QStringLiteral("B_M_URL"),           QStringLiteral("dxBarLargeButton12"),
        QStringLiteral("dxBarLargeButton13"), QStringLiteral("B_S_ConCfg"),       QStringLiteral("B_S_ChangeAct"),
        QStringLiteral("B_S_ChangeOP"),      QStringLiteral("B_S_Lock"),          QStringLiteral("B_S_InputData"),
        QStringLiteral("B_B_Input_Goods")};
    return frame.contains(component);
}

}  // namespace

// Works in two passes: first all buttons and menu items are created, then each action is connected
// by its object name. dxRibbon1 must exist before the call. A new button needs its name either in
// the module command table or in both IsFrameCommand and the frame map below. A name in none of
// them is connected to RunModuleCommand, which finds no command and returns without a message.
void TFrm_Main::BuildRibbon() {
    Ribbon* r = dxRibbon1;
    r->setApplicationButtonText(QStringLiteral("系统"));
    // Each call makes one group on the tab, with its buttons in the order given. Component names
    // are plain ASCII, while captions are Chinese and have to be read as UTF-8. The group is
    // returned for callers that add more to it.
    auto group = [](RibbonTab* tab, std::initializer_list<Button> buttons) {
        RibbonGroup* g = tab->addGroup();
        for (const Button& b : buttons)
            g->addLargeButton(QString::fromLatin1(b.component), QString::fromUtf8(b.caption), DrawnIcon(b.icon));
        return g;
    };
    using I = IconKind;

    RibbonTab* base = r->addTab(QStringLiteral("基础数据"));
    group(base, {{"B_B_BaseList", "系统字典", I::Dictionary}, {"B_B_StepItemList", "阶梯方案", I::TierScheme}});
    group(base, {{"B_B_DepartmentList", "小区目录", I::Area}, {"B_B_StaffList", "员工目录", I::Staff}});
    group(base, {{"B_B_ChargeType", "收费分类", I::ChargeType},
                 {"B_B_ChargeList", "收费项目", I::ChargeItem},
                 {"dxBarLargeButton16", "导入收费项目", I::ImportItems}});
    // The group is kept because its third button is a drop-down, which the Button rows cannot
    // describe.
    RibbonGroup* owners =
        group(base, {{"B_B_GoodsType", "业主分类", I::OwnerType}, {"B_B_HouseList", "业主目录", I::Owner}});
    // The returned action is the parent its two items are added to. The items are ordinary module
    // commands with their own rights, while the button itself runs nothing.
    QAction* importOwners =
        owners->addDropDownButton(QStringLiteral("B_B_Input_Goods"), QStringLiteral("导入业主"), DrawnIcon(I::ImportOwners));
    owners->addDropDownItem(importOwners, QStringLiteral("B_B_Input_GoodsInfo"), QStringLiteral("业主资料"),
                            DrawnIcon(I::OwnerInfo));
    owners->addDropDownItem(importOwners, QStringLiteral("B_B_Input_GoodsPic1"), QStringLiteral("业主图文"),
                            DrawnIcon(I::OwnerPictures));
    group(base, {{"B_B_Close1", "退出系统", I::Exit}});

    RibbonTab* business = r->addTab(QStringLiteral("业务"));
    // The captions are display text alone. Which right a button needs and which window it opens
    // come from the command table, found by component name: B_Y_NewYmx leads to right 0101402 and
    // a child window.
    group(business, {{"B_Y_NewYmx", "收据开单", I::NewReceipt}, {"B_Y_Input_Bill", "批量导入收据", I::ImportReceipts}});
    group(business, {{"dxBarLargeButton17", "收据查询", I::ReceiptQuery}});
    group(business, {{"B_Y_BillMxTj", "收据明细统计", I::DetailStats}, {"B_Y_BillHzTj", "收据汇总统计", I::TotalStats}});

    RibbonTab* sms = r->addTab(QStringLiteral("短信"));
    group(sms, {{"B_D_Cspz", "短信参数设置", I::SmsSettings}});
    group(sms, {{"B_D_Fsdx", "发送短信", I::SmsSend}, {"B_D_Dxcx", "短信查询", I::SmsQuery}});

    RibbonTab* office = r->addTab(QStringLiteral("办公"));
    group(office, {{"dxBarLargeButton14", "记事本", I::Notebook}, {"dxBarLargeButton15", "内部公告", I::Notice}});
    group(office, {{"B_T_Dypz", "打印配置", I::PrintSettings}});

    RibbonTab* tools = r->addTab(QStringLiteral("工具"));
    group(tools, {{"B_T_Wdsz", "我的设置", I::MySettings}});
    group(tools, {{"dxBarLargeButton11", "备份数据", I::Backup}});
    group(tools, {{"dxBarLargeButton7", "刷新视图", I::RefreshViews},
                  {"dxBarLargeButton8", "刷新主键值", I::RefreshKeys},
                  {"dxBarLargeButton9", "刷新首拼码", I::RefreshPinyin},
                  {"dxBarLargeButton10", "刷新电脑时间", I::RefreshClock}});
    group(tools, {{"dxBarLargeButton12", "安装目录", I::ProgramFolder}, {"dxBarLargeButton13", "计算器", I::Calculator}});

    RibbonTab* windows = r->addTab(QStringLiteral("窗口"));
    // These five act on the child windows already open. They are connected straight to the frame's
    // methods, so no right is checked for them.
    group(windows, {{"dxBarLargeButton1", "层叠", I::Cascade},
                    {"dxBarLargeButton2", "平铺", I::Tile},
                    {"dxBarLargeButton3", "排列图标", I::ArrangeIcons},
                    {"dxBarLargeButton4", "全部关闭", I::CloseAll},
                    {"dxBarLargeButton5", "全部最小化", I::MinimizeAll}});

    RibbonTab* help = r->addTab(QStringLiteral("帮助"));
    group(help, {{"B_M_Update", "在线升级", I::Upgrade}, {"dxBarLargeButton18", "升级日志", I::UpgradeLog}});
    group(help, {{"B_M_URL", "官方网站", I::Website}});
    group(help, {{"B_M_About", "关于我们", I::About}});

    ApplicationMenu* m = r->applicationMenu();
    m->addItem(QStringLiteral("B_S_SysSet"), QStringLiteral("系统设置"), QStringLiteral("设置当前账套的系统参数"),
               DrawnIcon(I::SystemSettings));
    QAction* dataImport = m->addItem(QStringLiteral("B_S_InputData"), QStringLiteral("数据导入"), QString(),
                                     DrawnIcon(I::DataImport));
    // Created but hidden, so the menu does not show it, and no handler is connected to it below.
    dataImport->setVisible(false);
    m->addItem(QStringLiteral("B_S_SysLog"), QStringLiteral("系统日志"), QStringLiteral("查看操作员的操作记录"),
               DrawnIcon(I::SystemLog));
    m->addSeparator();
    m->addItem(QStringLiteral("B_S_ConCfg"), QStringLiteral("服务器配置"), QStringLiteral("连接到其他应用服务器"),
               DrawnIcon(I::ServerConfig));
    m->addSeparator();
    m->addItem(QStringLiteral("B_S_EditMyPWD"), QStringLiteral("更改登陆密码"), QStringLiteral("修改当前操作员的登陆密码"),
               DrawnIcon(I::Password));
    m->addItem(QStringLiteral("B_S_ChangeOP"), QStringLiteral("更换操作员"), QStringLiteral("由其他操作员接替登陆"),
               DrawnIcon(I::ChangeOperator));
    QAction* lock = m->addItem(QStringLiteral("B_S_Lock"), QStringLiteral("离开锁定"),
                               QStringLiteral("锁定屏幕，回来后输入密码解锁"), DrawnIcon(I::Lock));
    // The shortcut triggers the same action as a click, so F12 also ends in B_S_LockClick.
    lock->setShortcut(QKeySequence(Qt::Key_F12));
    m->addItem(QStringLiteral("B_S_ChangeAct"), QStringLiteral("更换账套"), QStringLiteral("登陆到其他账套"),
               DrawnIcon(I::ChangeAccountSet));
    m->addSeparator();
    m->addItem(QStringLiteral("B_S_Close2"), QStringLiteral("退出系统"), QStringLiteral("退出本系统"), DrawnIcon(I::Exit));
    m->addSeparator();

    // Handlers by object name. Both exit buttons call close(), so they pass through closeEvent
    // just like the window's own close button and get the same question and exit steps.
    const std::map<QString, std::function<void()>> frame = {
        {QStringLiteral("dxBarLargeButton1"), [this] { dxBarLargeButton1Click(); }},
        {QStringLiteral("dxBarLargeButton2"), [this] { dxBarLargeButton2Click(); }},
        {QStringLiteral("dxBarLargeButton3"), [this] { dxBarLargeButton3Click(); }},
        {QStringLiteral("dxBarLargeButton4"), [this] { dxBarLargeButton4Click(); }},
        {QStringLiteral("dxBarLargeButton5"), [this] { dxBarLargeButton5Click(); }},
        {QStringLiteral("B_B_Close1"), [this] { close(); }},
        {QStringLiteral("B_S_Close2"), [this] { close(); }},
        {QStringLiteral("B_M_URL"), [this] { B_M_URLClick(); }},
        {QStringLiteral("dxBarLargeButton12"), [this] { dxBarLargeButton12Click(); }},
        {QStringLiteral("dxBarLargeButton13"), [this] { dxBarLargeButton13Click(); }},
        {QStringLiteral("B_S_ConCfg"), [this] { B_S_ConCfgClick(); }},
        {QStringLiteral("B_S_ChangeAct"), [this] { B_S_ChangeActClick(); }},
        {QStringLiteral("B_S_ChangeOP"), [this] { B_S_ChangeOPClick(); }},
        {QStringLiteral("B_S_Lock"), [this] { B_S_LockClick(); }},
    };
    // The frame map is asked first and everything not reserved for the frame falls to
    // RunModuleCommand. For example, B_S_Lock is found in the map, B_B_StaffList goes to
    // RunModuleCommand, and B_B_Input_Goods gets neither.
    for (QAction* a : r->allActions()) {
        const QString name = a->objectName();
        if (const auto it = frame.find(name); it != frame.end()) {
            // connect stores its own copy of the function, so the map may go out of scope when
            // this method returns.
            connect(a, &QAction::triggered, this, it->second);
        } else if (!IsFrameCommand(name)) {
            // The name is captured by value because the loop variable is gone by the time the
            // button is clicked.
            connect(a, &QAction::triggered, this, [this, name] { RunModuleCommand(name); });
        }
    }
    // Comes last because it looks the buttons up by name, so they must all exist.
    UpdateCommandStates();
}

// Can be called again at any time. Registering or removing a module window does not touch the
// buttons, so a change made after the ribbon is built shows only after another call. Rights play
// no part here: a command the operator may not use stays enabled and is refused with a hint when
// clicked.
void TFrm_Main::UpdateCommandStates() {
    for (QAction* a : dxRibbon1->allActions()) {
        const QString name = a->objectName();
        // Names outside the command table are skipped, so the frame's own commands keep the state
        // they have.
        if (FindModuleCommand(name)) a->setEnabled(RegisteredModuleWindow(name) != nullptr);
    }
    // Not in the command table, so the loop above left it alone. It depends on the address instead
    // of a registered window.
    if (QAction* url = dxRibbon1->action(QStringLiteral("B_M_URL"))) url->setEnabled(IsWebAddress(gMakerWebUrl));
    // The import drop-down opens when one of its two items can.
    QAction* info = dxRibbon1->action(QStringLiteral("B_B_Input_GoodsInfo"));
    // Both items are read after the loop has set their states. With one window registered and the
    // other not, the drop-down is on; with neither, it is off.
    QAction* pics = dxRibbon1->action(QStringLiteral("B_B_Input_GoodsPic1"));
    if (QAction* drop = dxRibbon1->action(QStringLiteral("B_B_Input_Goods"))) {
        const bool on = (info && info->isEnabled()) || (pics && pics->isEnabled());
        // The menu carries the action's enabled state: a window enabled again after a job
        // would otherwise enable the drop-down with it.
        if (drop->menu()) drop->menu()->setEnabled(on);
        drop->setEnabled(on);
    }
}

// Meant to run once: the panels are appended, so a second call would add five more while indexes 0
// to 4 still meant the first ones.
void TFrm_Main::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    bar->setCursor(Qt::PointingHandCursor);
    bar->setSizeGripEnabled(false);
    // The position in StatusPanels is the panel's number, which is also part of its object name.
    // The bar becomes the labels' parent and deletes them.
    for (int i = 0; i < 5; ++i) {
        auto* l = new ClickLabel(QString(), bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(l);
        StatusPanels.append(l);
    }
    StatusPanels[0]->setText(QStringLiteral("就绪"));
    // Panel 1 does the same as the program folder button on the tools tab. The other panels get no
    // click handler here, although the hand cursor covers the whole bar.
    connect(StatusPanels[1], &ClickLabel::clicked, this, [this] { dxBarLargeButton12Click(); });
}

}  // namespace qv
