#pragma once
// The looks of a grid's parts. The data module's ten named styles are one set
// of these; a grid starts with a plain set and takes the named ones through
// ApplyGridStyles.
#include <QColor>
#include <QFont>

namespace qv {

struct GridStyle {
    QColor background;  // invalid: the grid's default (window) background
    QColor text;
    QFont font;
};

struct GridStyles {
    GridStyle content;
    GridStyle contentEven;
    GridStyle contentOdd;
    GridStyle contentReadOnly;
    GridStyle selection;
    GridStyle header;
    GridStyle footer;
    GridStyle indicator;
    GridStyle group;
    GridStyle groupSummary;
};

// Windows' system colours, fixed so every machine shows the same grid.
namespace syscolor {
inline const QColor kWindow{255, 255, 255};
inline const QColor kWindowText{0, 0, 0};
inline const QColor kInfoBk{255, 255, 225};
inline const QColor kBtnFace{240, 240, 240};
inline const QColor kBtnHighlight{255, 255, 255};
inline const QColor kBtnShadow{160, 160, 160};
inline const QColor kGray{128, 128, 128};
inline const QColor kMaroon{128, 0, 0};
}  // namespace syscolor

// Tahoma 9 point, with the CJK font for the Chinese texts Tahoma lacks.
QFont GridFont(bool bold = false);

// The data module's styles: Style_Content, Style_ContentEven, Style_ContentOdd,
// Style_Content_ReadOnly, Style_Selection, Style_Header, Style_Footer,
// Style_Indicator, Style_Group and Style_GroupSummary.
const GridStyles& DataModuleGridStyles();
// The look of a grid before any style is applied.
GridStyles PlainGridStyles();

}  // namespace qv
