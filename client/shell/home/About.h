#pragma once
// "关于我们": the program's version with the database versions the server
// reported, and the maker's contacts, whose links copy their text to the
// clipboard and open the address in the browser. Modal; Esc closes it.
#include <QDialog>
#include <QLabel>
#include <functional>

#include "client/shell/home/AboutLogic.h"

namespace qv {

// A label that acts as a link: blue, underlined, the hand cursor.
class AboutLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit AboutLinkLabel(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TFrm_About : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_About(QWidget* owner = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* LB_CopyRight_L = nullptr;
    QLabel* LB_Ver = nullptr;
    QLabel* LB_Phone = nullptr;
    AboutLinkLabel* LB_QQ = nullptr;
    AboutLinkLabel* LB_OfficialURL = nullptr;
    MakerContacts Contacts;

    void LB_OfficialURLClick();
    void LB_QQClick();
    // How an address is opened (tests replace it); false when nothing opened.
    std::function<bool(const QString&)> OpenAddress;

protected:
    void showEvent(QShowEvent* e) override;
};

// The drawn banner across the top of the dialog.
QPixmap AboutBannerPicture(const QSize& size);

}  // namespace qv
