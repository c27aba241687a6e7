#pragma once
// The program's own pictures, drawn with QPainter on a 32 x 32 grid and
// scaled to the size asked for: ribbon buttons, menu items, tree nodes.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <vector>

class QToolButton;
class QWidget;

namespace qv {

enum class IconKind {
    // base data
    Dictionary, TierScheme, Area, Staff, ChargeType, ChargeItem, ImportItems, OwnerType, Owner,
    ImportOwners, OwnerInfo, OwnerPictures, Exit,
    // business
    NewReceipt, ImportReceipts, ReceiptQuery, DetailStats, TotalStats,
    // messages
    SmsSettings, SmsSend, SmsQuery,
    // office
    Notebook, Notice, PrintSettings,
    // tools
    MySettings, Backup, RefreshViews, RefreshKeys, RefreshPinyin, RefreshClock, ProgramFolder, Calculator,
    // windows
    Cascade, Tile, ArrangeIcons, CloseAll, MinimizeAll,
    // help
    Upgrade, UpgradeLog, Website, About,
    // application menu
    SystemSettings, DataImport, SystemLog, ServerConfig, Password, ChangeOperator, Lock, ChangeAccountSet,
    // small pictures
    TreeNode, TreeNodeSelected, Close, DropDownArrow, Search, Clear, Refresh,
    // record commands
    RecordAdd, RecordEdit, RecordDelete, RecordSave, RecordSaveClose, RecordCancel,
};

// The picture at size x size pixels, transparent around the drawing.
QPixmap DrawnPixmap(IconKind kind, int size);
// An icon carrying the picture at 16, 24, 32 and 48 pixels.
QIcon DrawnIcon(IconKind kind);

// A flat tool-bar button with its picture and the text beside it; iconSize 0
// keeps the style's size.
QToolButton* MakeIconButton(QWidget* parent, const char* name, const QString& text, IconKind icon, int iconSize = 0);

// A status picture for image lists (receipt states, print states, …): a round
// badge of the colour with a short glyph in white, size x size pixels.
QPixmap DrawnStatusPixmap(const QColor& color, const QString& glyph, int size = 24);

// The 24 x 24 status pictures the lists share, drawn once: print states
// (待打印, 已打印), receipt states (待审核, 已审核, 已作废 and five more), sources
// (电脑端, 手机端) and contract states (11). Main thread.
const QList<QPixmap>& PrintStatusPictures();
const QList<QPixmap>& BillStatusPictures();
const QList<QPixmap>& BillSourcePictures();
const QList<QPixmap>& PactStatusPictures();
// The image list of the receipt lists: the receipt states 待审核, 已审核,
// 已作废 at 0..2 and the print state 待打印 at 3.
std::vector<QPixmap> ReceiptListPictures();

}  // namespace qv
