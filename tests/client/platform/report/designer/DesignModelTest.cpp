// The design model: defaults, every object kind through save and load with
// every property changed, the undo and redo of each editing step, and the
// refusals of values out of range.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "client/platform/report/BarcodeRender.h"
#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/designer/ReportDesign.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// QV_BIN_DIR must be a string literal supplied by the build, because it is joined to the rest of
// the path at compile time.
const QString kSample = QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3");

// The picture is one flat colour, so the tests tell pictures apart by size or by their exact PNG
// bytes. The buffer has to be open for writing before save() can fill the array behind it.
QByteArray Png(QColor color, int w = 8, int h = 6) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// EXPECT is used because a fatal ASSERT needs a function returning void. If the read fails, the
// test is marked failed but carries on with whatever doc holds.
ReportDocument LoadSample() {
    ReportDocument doc;
    EXPECT_TRUE(ReadTemplateFile(kSample, QString(), doc).ok);
    return doc;
}

// Returns the first exact, case-sensitive match or -1. The parameterised tests pass that -1 on to
// select(), which is how an empty band name comes to mean the page.
int BandIndex(const ReportDocument& doc, const QString& name) {
    for (int i = 0; i < static_cast<int>(doc.bands.size()); ++i)
        if (doc.bands[i].name == name) return i;
    return -1;
}

// Here -1 has a second use: together with a valid band index it selects the band itself, so an
// empty object name in a case table needs no special handling.
int ObjectIndex(const Band& b, const QString& name) {
    for (int i = 0; i < static_cast<int>(b.objects.size()); ++i)
        if (b.objects[i].name == name) return i;
    return -1;
}

TEST(DesignDefaults, NewTemplatePageAndObjectsTakeTheDesignerDefaults) {
    const ReportDocument doc = NewDesignDocument();
    EXPECT_EQ(doc.page.paperName, QStringLiteral("A4"));
    EXPECT_EQ(doc.page.width, 210);
    EXPECT_EQ(doc.page.height, 297);
    EXPECT_EQ(doc.page.orientation(), Orientation::Portrait);
    for (double m : {doc.page.marginLeft, doc.page.marginTop, doc.page.marginRight, doc.page.marginBottom}) EXPECT_EQ(m, 10);
    EXPECT_STREQ(kTemplateExtension, "fr3");

    // addObject() also selects what it added, so the defaults can be read through selectedObject()
    // without looking the object up.
    ReportDesign design(NewDesignDocument());
    ASSERT_TRUE(design.addObject(0, ObjectKind::Text, {5, 2}));
    const ReportObject* o = design.selectedObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->font.family, QStringLiteral("Arial"));
    EXPECT_EQ(o->font.size, 10);
    EXPECT_EQ(o->left, 5);
    EXPECT_EQ(o->top, 2);
    // A new document from the designer replaces a loaded page with the defaults.
    ReportDesign loaded(LoadSample());
    // The sample is loaded first so that newDocument() has a different page to replace; starting
    // from a new design, the comparison below would prove nothing.
    ASSERT_TRUE(loaded.newDocument());
    EXPECT_EQ(loaded.document().page, DefaultDesignPage());
}

TEST(DesignDataTree, ListsTheFiveDataSetsWithTheFieldsOfTheirTables) {
    // One bill with a single charge line is enough, since only the field names are checked and not
    // the rows.
    MemTable master, detail;
    Bill bill;
    bill.lines = {{"物业费", 1, 100}};
    FillBill(bill, master, detail);
    ReportDataSets data;
    // Only sets 1 and 2 get a table. Sets 3 to 5 must still be listed, but with no fields, which
    // tree[2] stands for below.
    data.bind(1, &master);
    data.bind(2, &detail);
    const auto tree = DesignDataTree(data);
    ASSERT_EQ(tree.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tree[i].name, QStringLiteral("frxDBDataset%1").arg(i + 1));
    EXPECT_TRUE(tree[0].fields.contains(QStringLiteral("billcode")));
    EXPECT_TRUE(tree[0].fields.contains(QStringLiteral("by_t_yjamt")));
    EXPECT_TRUE(tree[1].fields.contains(QStringLiteral("by_chargeitemname")));
    // A master field must not turn up under the detail set, so the lists really come from each
    // set's own table.
    EXPECT_FALSE(tree[1].fields.contains(QStringLiteral("billcode")));
    EXPECT_TRUE(tree[2].fields.isEmpty());
    // An expression is the set name, a dot and the quoted field name, all inside square brackets.
    // It is the same form that the sample's texts use.
    EXPECT_EQ(FieldExpression(tree[0].name, QStringLiteral("billcode")), QStringLiteral("[frxDBDataset1.\"billcode\"]"));
}

// A value other than the object's current one, valid for the property.
QString OtherValue(const PropertyInfo& info, const QString& current, ObjectKind kind) {
    // The properties handled by name come before the switch because their type alone does not give
    // a value the model would accept or a test worth having.
    if (info.name == QLatin1String("name")) return QStringLiteral("Obj_%1").arg(QLatin1String(ObjectKindName(kind)));
    // Chinese characters, double quotes and brackets in one value also test the encoding and
    // escaping of the saved file.
    if (info.name == QLatin1String("text")) return QStringLiteral("金额：[frxDBDataset1.\"ss_amt\"] 元");
    // The round-trip test writes a file of this name into the design's folder beforehand; change
    // both together.
    if (info.name == QLatin1String("file")) return QStringLiteral("logo.png");
    // Takes the first known type that differs from the current one, ignoring case. If there were
    // none, control would go on to the switch below.
    if (info.name == QLatin1String("barType")) {
        for (const QString& t : BarcodeTypeNames())
            if (t.compare(current, Qt::CaseInsensitive) != 0) return t;
    }
    switch (info.type) {
    // A current "10" gives "7.25", and a current "7.25" gives "6.5". Both have a fraction, so a
    // writer that rounded to whole numbers would be caught.
    case PropertyType::Number: return current == QLatin1String("7.25") ? QStringLiteral("6.5") : QStringLiteral("7.25");
    // This does not look at the current value. A property that already stood at 3 would stop the
    // caller at its ASSERT_NE, and this constant would then need changing.
    case PropertyType::Integer: return QStringLiteral("3");
    case PropertyType::Bool: return current == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    case PropertyType::Color: return QStringLiteral("#123456");
    case PropertyType::Choice:
        for (const QString& c : info.choices)
            if (c.compare(current, Qt::CaseInsensitive) != 0) return c;
        // With no second choice the current value goes back, and the caller reports that there is
        // no other value to try.
        return current;
    case PropertyType::Text: return current + QStringLiteral("甲");
    }
    return current;
}

struct KindCase {
    ObjectKind kind;
    bool embedded;  // a picture with embedded bytes instead of a file name
};

// GoogleTest finds this overload through the parameter's namespace, so it must stay beside
// KindCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << ObjectKindName(c.kind) << (c.embedded ? " embedded" : ""); }

class DesignRoundTrip : public ::testing::TestWithParam<KindCase> {};

// Changes each listed property away from its default, saves, reads the file into a fresh document
// and compares property by property. Going through ObjectPropertyList() means that a newly listed
// property is covered without editing this test.
TEST_P(DesignRoundTrip, EveryPropertySetInTheDesignerComesBackFromTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The logo has to be on disk before the loop sets "file", because the image is expected to be
    // loaded as soon as that property is set.
    QFile logo(dir.filePath(QStringLiteral("logo.png")));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write(Png(Qt::red));
    logo.close();

    // The same folder is given here and to ReadTemplateFile() below, so the relative name logo.png
    // resolves both while editing and after reading back.
    ReportDesign design(NewDesignDocument(), dir.path());
    const ObjectKind kind = GetParam().kind;
    ASSERT_TRUE(design.addObject(0, kind, {3, 1}));
    // A copy, not a pointer: the loop changes the selected object, and the defaults are needed
    // again at the end.
    const ReportObject before = *design.selectedObject();
    std::vector<std::pair<QString, QString>> set;
    for (const PropertyInfo& info : ObjectPropertyList(kind)) {
        // An embedded picture gets its bytes from embedPicture() below instead of from a file
        // name.
        if (GetParam().embedded && info.name == QLatin1String("file")) continue;
        QString current;
        ASSERT_TRUE(design.property(info.name, current)) << info.name.toStdString();
        const QString value = OtherValue(info, current, kind);
        ASSERT_NE(value, current) << info.name.toStdString() << " has no other value to try";
        ASSERT_TRUE(design.setProperty(info.name, value)) << info.name.toStdString() << ": "
                                                           << design.lastError().toStdString();
        // The value is read back because the model may hold it in another form than the text that
        // was set. The file is later compared with this stored form.
        QString now;
        design.property(info.name, now);
        set.emplace_back(info.name, now);
    }
    // 5 by 9 differs from the logo's 8 by 6, so the size checked at the end shows which of the two
    // pictures came back.
    const QByteArray picture = Png(Qt::blue, 5, 9);
    if (GetParam().embedded) {
        ASSERT_TRUE(design.embedPicture(picture)) << design.lastError().toStdString();
    }
    if (kind == ObjectKind::Picture && !GetParam().embedded) {
        EXPECT_FALSE(design.selectedObject()->image.isNull());
    }

    const QString path = dir.filePath(QStringLiteral("design.fr3"));
    ASSERT_TRUE(WriteTemplateFile(design.document(), path).ok);
    ReportDocument back;
    const ReportStatus s = ReadTemplateFile(path, dir.path(), back);
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    ASSERT_EQ(back.bands.size(), 1u);
    ASSERT_EQ(back.bands[0].objects.size(), 1u);
    const ReportObject& o = back.bands[0].objects[0];
    EXPECT_EQ(o.kind, kind);
    for (const auto& [name, value] : set) {
        QString read, old;
        ASSERT_TRUE(GetObjectProperty(o, name, read)) << name.toStdString();
        GetObjectProperty(before, name, old);
        EXPECT_EQ(read, value) << name.toStdString();
        // Catches a setter that reports success but changes nothing: then the stored value would
        // equal the default, the check above would pass, and only this one would fail.
        EXPECT_NE(read, old) << name.toStdString() << " kept its default";
    }
    if (GetParam().embedded) {
        // The embedded bytes must survive unchanged, not merely decode to a similar image.
        EXPECT_EQ(o.pictureData, picture);
        EXPECT_EQ(o.image.size(), QSize(5, 9));
    }
    if (kind == ObjectKind::Picture && !GetParam().embedded) {
        EXPECT_EQ(o.image.size(), QSize(8, 6));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DesignRoundTrip,
                         ::testing::Values(KindCase{ObjectKind::Text, false}, KindCase{ObjectKind::RichText, false},
                                           KindCase{ObjectKind::Line, false}, KindCase{ObjectKind::Shape, false},
                                           KindCase{ObjectKind::Picture, false}, KindCase{ObjectKind::Picture, true},
                                           KindCase{ObjectKind::CheckBox, false}, KindCase{ObjectKind::BarCode, false}),
                         [](const auto& info) {
                             // Test names must be unique within the suite. Picture occurs twice,
                             // so the embedded case becomes "PictureEmbedded" beside "Picture".
                             return std::string(ObjectKindName(info.param.kind)) + (info.param.embedded ? "Embedded" : "");
                         });

// One editing step on the sample receipt, from a selection.
struct StepCase {
    // Also used as the test's name, so it must be unique and made of letters and digits. "Paste"
    // is compared literally in the test body.
    const char* name;
    const char* band;    // selected before the step ("" for the page)
    const char* object;  // "" for the band itself
    // Runs with the selection already made and returns whether the design accepted the step.
    std::function<bool(ReportDesign&)> step;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class DesignUndo : public ::testing::TestWithParam<StepCase> {};

// Documents are compared by their serialised bytes, so a change counts here only if it would reach
// the file. The step must amount to exactly one undo entry.
TEST_P(DesignUndo, UndoRestoresTheModelAndRedoRepeatsTheStep) {
    ReportDesign design(LoadSample());
    const StepCase& c = GetParam();
    const int band = BandIndex(design.document(), QString::fromUtf8(c.band));
    const int object = band >= 0 ? ObjectIndex(design.document().bands[band], QString::fromUtf8(c.object)) : -1;
    design.select(band, object);
    // Without this check a misspelt object name would give -1 and the step would quietly run on
    // the band instead.
    if (band >= 0 && *c.object) {
        ASSERT_GE(object, 0) << c.object;
    }
    // Copying is done before the snapshots so that the step under test is the paste alone. The
    // check of isModified() below also shows that copying does not count as an edit.
    if (std::string(c.name) == "Paste") {
        ASSERT_TRUE(design.copySelected());
    }
    const QByteArray before = WriteTemplate(design.document());
    const DesignSelection selBefore = design.selection();
    ASSERT_FALSE(design.isModified());

    ASSERT_TRUE(c.step(design)) << design.lastError().toStdString();
    const QByteArray after = WriteTemplate(design.document());
    // A step that returned true without effect would make the undo comparison meaningless.
    ASSERT_NE(after, before) << "the step changed nothing";
    EXPECT_TRUE(design.isModified());
    EXPECT_TRUE(design.canUndo());

    ASSERT_TRUE(design.undo());
    EXPECT_EQ(WriteTemplate(design.document()), before);
    // Undo brings back the selection along with the document, so the user is returned to what was
    // selected before the step.
    EXPECT_EQ(design.selection(), selBefore);
    // Being back at the loaded state clears the modified mark, and an empty undo list shows that
    // the step was recorded once and not in pieces.
    EXPECT_FALSE(design.isModified());
    EXPECT_FALSE(design.canUndo());

    ASSERT_TRUE(design.redo());
    EXPECT_EQ(WriteTemplate(design.document()), after);
    EXPECT_TRUE(design.isModified());
    EXPECT_FALSE(design.canRedo());
}

// Steps that add to a band take its index from the selection made by the test. DropField names
// band 1 itself, so it can start from the page, as do the steps that change the page or the whole
// document.
INSTANTIATE_TEST_SUITE_P(
    Steps, DesignUndo,
    ::testing::Values(
        StepCase{"AddText", "MasterData1", "", [](ReportDesign& d) { return d.addObject(d.selection().band, ObjectKind::Text, {1, 1}); }},
        StepCase{"AddBarCode", "DetailFooter1", "", [](ReportDesign& d) { return d.addObject(d.selection().band, ObjectKind::BarCode, {1, 1}); }},
        StepCase{"AddPicture", "ReportTitle1", "", [](ReportDesign& d) { return d.addObject(d.selection().band, ObjectKind::Picture, {1, 1}); }},
        StepCase{"DropField", "", "", [](ReportDesign& d) { return d.dropField(1, QStringLiteral("frxDBDataset1"), QStringLiteral("by_t_yjamt"), {150, 8}); }},
        StepCase{"Move", "MasterData1", "Owner", [](ReportDesign& d) { return d.moveSelected(2.5, -1); }},
        StepCase{"Resize", "MasterData1", "Owner", [](ReportDesign& d) { return d.resizeSelected(-10, 1); }},
        StepCase{"Geometry", "ReportTitle1", "TitleLine1", [](ReportDesign& d) { return d.setSelectedGeometry({60, 10, 100, -2}); }},
        StepCase{"DeleteObject", "MasterData1", "HouseNo", [](ReportDesign& d) { return d.deleteSelected(); }},
        StepCase{"DeleteBand", "PageFooter1", "", [](ReportDesign& d) { return d.deleteSelected(); }},
        StepCase{"Paste", "MasterData1", "BillCode", [](ReportDesign& d) { return d.paste(); }},
        StepCase{"Text", "MasterData1", "BillCode", [](ReportDesign& d) { return d.setProperty(QStringLiteral("text"), QStringLiteral("编号")); }},
        StepCase{"FontSize", "MasterData1", "BillCode", [](ReportDesign& d) { return d.setProperty(QStringLiteral("fontSize"), QStringLiteral("14")); }},
        StepCase{"Frame", "MasterData1", "BillCode", [](ReportDesign& d) { return d.setProperty(QStringLiteral("frameBottom"), QStringLiteral("1")); }},
        StepCase{"Alignment", "MasterData1", "BillCode", [](ReportDesign& d) { return d.setProperty(QStringLiteral("hAlign"), QStringLiteral("right")); }},
        StepCase{"BandHeight", "MasterData1", "", [](ReportDesign& d) { return d.setProperty(QStringLiteral("height"), QStringLiteral("20")); }},
        StepCase{"AddBand", "", "", [](ReportDesign& d) { return d.addBand(BandType::ReportSummary); }},
        StepCase{"PageLandscape", "", "", [](ReportDesign& d) {
                     // p is a separate copy, so the design sees the new page only through
                     // setPage() and records it as one step.
                     PageSettings p = DefaultDesignPage();
                     p.setOrientation(Orientation::Landscape);
                     return d.setPage(p);
                 }},
        StepCase{"PageMargin", "", "", [](ReportDesign& d) { return d.setProperty(QStringLiteral("marginLeft"), QStringLiteral("15")); }},
        StepCase{"NewDocument", "", "", [](ReportDesign& d) { return d.newDocument(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps a snapshot after each step, with the loaded document as states[0], and walks back through
// them.
TEST(DesignUndo, StepsAreUndoneOneByOneInReverseOrder) {
    ReportDesign design(LoadSample());
    std::vector<QByteArray> states{WriteTemplate(design.document())};
    ASSERT_TRUE(design.dropField(1, QStringLiteral("frxDBDataset1"), QStringLiteral("xm_amt"), {100, 2}));
    states.push_back(WriteTemplate(design.document()));
    // Needs no select() call because dropField() leaves the new object selected; the "bold" change
    // below relies on the same selection.
    ASSERT_TRUE(design.moveSelected(1, 1));
    states.push_back(WriteTemplate(design.document()));
    ASSERT_TRUE(design.setProperty(QStringLiteral("bold"), QStringLiteral("1")));
    states.push_back(WriteTemplate(design.document()));
    // Four states exist and the last is the current one, so the loop compares with states 2, 1 and
    // 0, one undo for each.
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
        ASSERT_TRUE(design.undo());
        EXPECT_EQ(WriteTemplate(design.document()), states[i]) << "after undoing to state " << i;
    }
    // With nothing left to undo, the call must return false.
    EXPECT_FALSE(design.undo());
    // A new step after an undo drops what could have been redone.
    ASSERT_TRUE(design.redo());
    // One step has been redone and two are still waiting, so canRedo() would be true here if the
    // move did not clear them.
    design.select(1, 0);
    ASSERT_TRUE(design.moveSelected(0, 1));
    EXPECT_FALSE(design.canRedo());
}

// A band and object of "" select the page, and an object of "" alone selects the band, as in
// StepCase.
struct RefusalCase {
    const char* name;
    const char* band;
    const char* object;
    const char* property;
    const char* value;
    const char* reason;  // part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DesignRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal must leave no trace: the document, the property's text, the undo list and the modified
// mark are all checked.
TEST_P(DesignRefusal, ValueIsRefusedWithAReasonAndNothingChanges) {
    ReportDesign design(LoadSample());
    const RefusalCase& c = GetParam();
    const int band = BandIndex(design.document(), QString::fromUtf8(c.band));
    design.select(band, band >= 0 ? ObjectIndex(design.document().bands[band], QString::fromUtf8(c.object)) : -1);
    QString old;
    // Reading the property first proves that it exists for this selection, so the refusal below is
    // about the value and not an unknown name.
    ASSERT_TRUE(design.property(QString::fromUtf8(c.property), old));
    const QByteArray before = WriteTemplate(design.document());
    EXPECT_FALSE(design.setProperty(QString::fromUtf8(c.property), QString::fromUtf8(c.value)));
    EXPECT_TRUE(design.lastError().contains(QString::fromUtf8(c.reason))) << design.lastError().toStdString();
    EXPECT_EQ(WriteTemplate(design.document()), before);
    QString now;
    design.property(QString::fromUtf8(c.property), now);
    EXPECT_EQ(now, old);
    EXPECT_FALSE(design.canUndo());
    EXPECT_FALSE(design.isModified());
}

// Each reason is only a fragment of the message. UnknownDataSet expects the message to mention
// frxDBDataset5, the last of the five sets, and MarginsOverPaper uses a positive margin that fails
// only because of the paper's width.
INSTANTIATE_TEST_SUITE_P(
    Values, DesignRefusal,
    ::testing::Values(RefusalCase{"NegativeWidth", "MasterData1", "Owner", "width", "-1", "宽度不能小于 0"},
                      RefusalCase{"NegativeHeight", "MasterData1", "Owner", "height", "-0.5", "高度不能小于 0"},
                      RefusalCase{"FontSizeZero", "MasterData1", "Owner", "fontSize", "0", "字号必须大于 0"},
                      RefusalCase{"FontSizeText", "MasterData1", "Owner", "fontSize", "大", "无效"},
                      RefusalCase{"FontSizeHuge", "MasterData1", "Owner", "fontSize", "1000", "无效"},
                      RefusalCase{"EmptyName", "MasterData1", "Owner", "name", " ", "名称不能为空"},
                      RefusalCase{"TakenName", "MasterData1", "Owner", "name", "title", "已被使用"},
                      RefusalCase{"BandNameTaken", "MasterData1", "", "name", "PageFooter1", "已被使用"},
                      RefusalCase{"NegativeBandHeight", "MasterData1", "", "height", "-3", "无效"},
                      RefusalCase{"UnknownDataSet", "MasterData1", "", "dataset", "frxDBDataset9", "frxDBDataset5"},
                      RefusalCase{"BadColor", "MasterData1", "Owner", "color", "#12", "无效"},
                      RefusalCase{"BadChoice", "MasterData1", "Owner", "hAlign", "middle", "无效"},
                      RefusalCase{"TinyPaper", "", "", "width", "5", "无效"},
                      RefusalCase{"NegativeMargin", "", "", "marginTop", "-1", "无效"},
                      RefusalCase{"MarginsOverPaper", "", "", "marginLeft", "240", "超出了纸张"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesignRefusal, GeometryAndPicturesOutOfRangeAreRefused) {
    // The picture folder does not exist, so no picture file can be loaded from it in this test.
    ReportDesign design(LoadSample(), QStringLiteral("/nonexistent"));
    design.select(1, 0);
    const QByteArray before = WriteTemplate(design.document());
    // The change is relative: taking 200 mm off the width would leave it below zero.
    EXPECT_FALSE(design.resizeSelected(-200, 0));
    EXPECT_TRUE(design.lastError().contains(QStringLiteral("不能小于 0")));
    EXPECT_FALSE(design.embedPicture(Png(Qt::red)));  // a text is selected
    // The new picture becomes the selection, so the next embedPicture() call is refused for its
    // data and not for the kind of object.
    ASSERT_TRUE(design.addObject(1, ObjectKind::Picture, {0, 0}));
    const QByteArray withPicture = WriteTemplate(design.document());
    EXPECT_FALSE(design.embedPicture(QByteArray("not a picture")));
    EXPECT_FALSE(design.setProperty(QStringLiteral("file"), QStringLiteral("../secret.png")));
    EXPECT_FALSE(design.setProperty(QStringLiteral("barType"), QStringLiteral("Code128")));  // not a bar code
    // One comparison covers the three refusals since the snapshot.
    EXPECT_EQ(WriteTemplate(design.document()), withPicture);
    ASSERT_TRUE(design.addObject(1, ObjectKind::BarCode, {0, 0}));
    // The property now exists on the selected object, so this time the unknown type name is what
    // gets refused.
    EXPECT_FALSE(design.setProperty(QStringLiteral("barType"), QStringLiteral("NoSuchCode")));
    EXPECT_TRUE(design.lastError().contains(QStringLiteral("不支持的条码类型")));
    // Confirms that the picture really reached the serialised form; otherwise the comparison with
    // withPicture would have shown little.
    EXPECT_NE(before, withPicture);
}

}  // namespace
