#pragma once
// The record hung on a node of a one-level tree: a key and a text. The tier
// scheme tree keeps the scheme's stepid and name in it; a new one is made for
// every node each time such a tree is filled.
#include <QMetaType>
#include <QString>

namespace qv {

struct MyRec {
    int key = 0;
    QString text;
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::MyRec)
