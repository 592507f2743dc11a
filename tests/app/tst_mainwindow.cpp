// The main window as a user meets it: start state, parameter form, actions,
// menus, tool bar, keyboard shortcuts and the spin check.
#include "mainwindow.h"
#include "messages.h"

#include "dialog.h"
#include "coilangle.h"
#include "scalecalc.h"
#include "scalespec.h"

#include <QtTest>

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>

#include <algorithm>
#include <memory>

namespace {

// One expected menu or tool bar command. The name is the object name that findChild looks up, so
// it must match the window's spelling letter for letter, odd capitals included. The fields point
// at string literals, so rows can be copied freely without any ownership.
struct ActionRow {
    const char* name;
    const char* text;
    const char* place;     // object name of the menu or tool bar that holds it
    // Read as portable text; an empty string gives an empty QKeySequence, which equals that of an
    // action with no shortcut.
    const char* shortcut;  // "" for none
};

// Tie actions: rows are the isotope-pair submenus, columns the five entries of
// every submenu ("Tie Site 2 to Site 1" ... "Tie Site 6 to Site 5").
const char* const kTieGrid[6][6] = {
    {"menu35Cl_37Cl", "actionTie_Site_1_to", "actionTie_Site_3_to_SIte_2", "actionTie_Site_4_to_Site_3",
     "actionTie_Site_5_to_Site_4", "actionTie_Site_6_to_Site_5"},
    {"menu47Ti_49Ti", "actionTie_Site_2_to_Site_5", "actionTie_Site_3_to_Site_6", "actionTie_Site_4_to_Site_8",
     "actionTie_Site_5_to_Site_5", "actionTie_Site_6_to_SIte_5"},
    {"menu63Cu_65Cu", "actionTie_Site_2_to_Site_1", "actionTie_Site_3_to_Site_2", "actionTie_Site_4_to_Site_4",
     "actionTie_Site_5_to_Site_6", "actionTie_Site_6_to_Site_6"},
    {"menu79Br_81Br", "actionTie_Site_2_to_Site_2", "actionTie_Site_3_to_Site_3", "actionTie_Site_4_to_Site_5",
     "actionTie_Site_5_to_Site_7", "actionTie_Site_6_to_Site_7"},
    {"menu113In_115In", "actionTie_Site_2_to_Site_3", "actionTie_Site_3_to_Site_4", "actionTie_Site_4_to_Site_6",
     "actionTie_Site_5_to_Site_8", "actionTie_Site_6_to_Site_8"},
    {"menu185Re_187Re", "actionTie_Site_2_to_Site_4", "actionTie_Site_3_to_Site_5", "actionTie_Site_4_to_Site_7",
     "actionTie_Site_5_to_SIte_4", "actionTie_Site_6_to_Site_9"},
};
// Entry n is the text of the action in column n + 1 of kTieGrid, since column 0 there holds the
// submenu. The object names can't be used to work out the text: actionTie_Site_2_to_Site_5 stands
// in the first action column and reads "Tie Site 2 to Site 1".
const char* const kTieTexts[5] = {"Tie Site 2 to Site 1", "Tie Site 3 to Site 2", "Tie Site 4 to Site 3",
                                  "Tie Site 5 to Site 4", "Tie Site 6 to Site 5"};

// The 39 commands outside the isotope-pair submenus. Row order carries no meaning, because the
// rows are looked up by name; the order inside a menu is checked by menuTree.
const ActionRow kPlainActions[] = {
    {"actionCalculate", "Calculate Spectrum", "mainToolBar", "Return"},
    {"actionOpen", "Open Spectrum", "menuFile", "Ctrl+O"},
    {"actionSave", "Save Spectrum", "menuFile", "Ctrl+S"},
    {"actionClose", "Close", "menuFile", "Ctrl+Q"},
    {"actionSave_Parameters", "Save TAMRIS Parameter File", "menuFile", "Ctrl+P"},
    {"actionRead_TAMRIS_parameters", "Read TAMRIS parameter File", "menuFile", "Ctrl+R"},
    {"actionChemical_Shifts", "Chemical Shifts", "menuScale", ""},
    {"actionFrequency", "Frequency", "menuScale", ""},
    {"actionSet_as_Larmor_Frequency", "Set as Larmor Frequency", "menuReference_Frequency", ""},
    {"actionChange_Reference_Frequency", "Change Reference Frequency", "menuReference_Frequency", ""},
    {"actionSet_as_Larmor_Frequency_2", "Set as Larmor Frequency", "menuCenter_Frequency", ""},
    {"actionFirst_OT", "First OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionSecond_OT", "Second OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionThird_OT", "Third OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionFourth_OT", "Fourth OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionFifth_OT", "Fifth OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionSixth_OT", "Sixth OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionSeventh_OT", "Seventh OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionEighth_OT", "Eighth OT", "menuSet_as_Overtone_Frequency", ""},
    {"actionOpen_Help_File", "Open Help File", "menuHelp", ""},
    {"actionUntie_All_Sites", "Untie All Sites", "menuTools", ""},
    {"actionRemove_Experimental_Spectrum", "Remove Experimental Spectrum", "menuTools", ""},
    {"actionTo_Site_2", "To Second Site", "menuCopy_Parameters", ""},
    {"actionTo_Site_3", "To Third Site", "menuCopy_Parameters", ""},
    {"actionTo_Fourth_Site", "To Fourth Site", "menuCopy_Parameters", ""},
    {"actionSet_to_Experimental_Frequency", "Set to Experimental Frequency", "menuReference_Frequency", ""},
    {"actionSet_to_Experimental_Center_Frequency", "Set to Experimental Center Frequency", "menuCenter_Frequency", ""},
    {"actionUse_Experimental_Spectral_Width", "Use Experimental Spectral Window", "menuScale", ""},
    {"actionCalculate_Figure_2000_pts", "Calculate High Quality Spectrum", "mainToolBar", ""},
    {"actionTo_Fifth_Site", "To Fifth Site", "menuCopy_Parameters", ""},
    {"actionTo_Sixth_Site", "To Sixth Site", "menuCopy_Parameters", ""},
    {"actionScale_Experimental_Spectrum", "Scale Experimental Spectrum Vertically", "menuScale", ""},
    {"actionInvert_order", "Invert Order", "menuCommon_Spin_Pairs", ""},
    {"actionChange_Coil_Angle", "Change Coil Angle", "menuTools", ""},
    {"actionTutorial_Videos", "Tutorial Videos", "menuHelp", ""},
    {"actionAbout", "About", "menuHelp", ""},
    {"actionAdd_Boltzmann_Effects", "Add Boltzmann Effects", "menuTools", ""},
    {"actionRemove_Boltzmann_Effects", "Remove Boltzmann Effects", "menuTools", ""},
    {"actionScale_Calculated_Spectrum", "Scale Calculated Spectrum Vertically", "menuScale", ""},
};

// Joins both tables into one list: 39 plain rows plus 6 submenus of 5 tie actions gives the 69
// that startVisibility counts. A new command has to be added to one of the tables and to that
// count.
std::vector<ActionRow> allActions()
{
    std::vector<ActionRow> rows(std::begin(kPlainActions), std::end(kPlainActions));
    // Column 0 is the submenu and becomes the place; columns 1 to 5 are the actions, hence the
    // shift by one against kTieTexts. Tie actions are expected to have no shortcut.
    for (const auto& row : kTieGrid)
        for (int col = 0; col < 5; ++col) rows.push_back({row[col + 1], kTieTexts[col], row[0], ""});
    return rows;
}

// The order matters: spinCheck expects the first n entries to be visible and the others hidden,
// and menuTree uses the same array as the expected order of the overtone menu.
const char* const kOvertones[8] = {"actionFirst_OT", "actionSecond_OT", "actionThird_OT", "actionFourth_OT",
                                   "actionFifth_OT", "actionSixth_OT",  "actionSeventh_OT", "actionEighth_OT"};

// Site pages: field stems, captions and defaults, in form order.
struct SiteRow {
    // The field's object name is the stem, an underscore and the site number, so "CQ" on the Third
    // Site page is CQ_3. The Main Site fields carry no number and are listed apart.
    const char* stem;
    QString caption;  // plain text (rich captions as they read)
    bool rich;
    // What the field holds in a new window. Extra sites start with CQ 1 and Eta 0, where the Main
    // Site has 10 and 0.4, so the two sets of defaults can't be merged.
    const char* defaultText;
};

// The trailing blanks are part of the caption. The label text is compared exactly, so a change in
// their number in the form must be repeated here.
const QString kSpinCaption = QStringLiteral("Spin (i.e. 1, 1.5...)") + QString(11, ' ');
const QString kOmegaCaption = QString::fromUtf8("\u03a9 (ppm)") + QString(27, ' ');

// The position in this list is a shared index: column i of kSiteLabels names the label of row i,
// and pages_data cuts the list into columns by position. Moving, adding or removing a row means
// changing those two as well.
std::vector<SiteRow> siteRows()
{
    // Returned by value and built anew on each call; the stems and defaults point at literals,
    // while the captions are QStrings owned by the list.
    return {{"Larmor", "Larmor Frequency (MHz)", false, "100"},
            {"REL", "Relative Intensity (%)", false, "0"},
            {"Spin", kSpinCaption, false, "1.5"},
            {"Diso", QString::fromUtf8("\u03b4iso (ppm)"), true, "0"},
            {"CQ", "CQ (MHz)", true, "1"},
            {"Eta", QString::fromUtf8("\u03b7"), false, "0"},
            {"Span", kOmegaCaption, false, "0"},
            {"Skew", QString::fromUtf8("\u03ba"), false, "0"},
            {"Alpha", QString::fromUtf8("\u03b1 (\u00b0)") + QString(33, ' '), false, "0"},
            {"Beta", QString::fromUtf8("\u03b2 (\u00b0)"), false, "0"},
            {"Gamma", QString::fromUtf8("\u03b3 (\u00b0)"), false, "0"}};
}

// Number in the label's object name, by page (0 is the Second Site) and by row of siteRows. For
// example [0][2] is 21, so label_21 carries the Spin caption on the Second Site page. The numbers
// don't simply count up, as 16, 22, 21 shows, and so are written out.
const int kSiteLabels[5][11] = {{16, 22, 21, 23, 24, 25, 26, 27, 28, 29, 30},
                                {18, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
                                {20, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50},
                                {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61},
                                {62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}};

// The entries of a menu as object names: "-" for a separator, the submenu's
// object name for a submenu.
QStringList entriesOf(const QWidget* holder)
{
    QStringList out;
    for (QAction* a : holder->actions()) {
        // Separators are sorted out first, as they have neither a submenu nor a name worth
        // comparing. A submenu is represented in its parent by an action, so the name is taken
        // from the menu behind that action.
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << a->menu()->objectName();
        else
            out << a->objectName();
    }
    return out;
}

// Takes the array by reference so that its length is kept and std::begin and std::end work on it;
// a pointer would not compile. It serves int and floating-point elements alike, and a single
// nonzero element or NaN makes it false. An empty container counts as zero.
template <typename T>
bool allZero(const T& array)
{
    return std::all_of(std::begin(array), std::end(array), [](auto v) { return v == 0; });
}

}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first, cleanupTestCase
// last and a _data slot before the test of the same name. Tests that only look share one window;
// those that type, show, close or cut connections use another, so that no test depends on what an
// earlier one left behind.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startState();
    void startMembersAreZero();
    void fieldDefaults_data();
    void fieldDefaults();
    void captions_data();
    void captions();
    void pages_data();
    void pages();
    void centralArea();
    void startVisibility();
    void spinCheck_data();
    void spinCheck();
    void actions_data();
    void actions();
    void actionsConnectedByName_data();
    void actionsConnectedByName();
    void slotsAndClose();
    void menuTree_data();
    void menuTree();
    void shortcutKeys_data();
    void shortcutKeys();
    void closeEndsTheWindow();

private:
    // Looks for a descendant by type and object name, in the shared window unless a root is given.
    // The result is null when the name is absent or belongs to an object of another type.
    template <typename T>
    T* find(const char* name, const QObject* root = nullptr) const
    {
        return (root ? root : window.get())->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<MainWindow> window;  // read-only tests share one window
    // Kept apart from window because that test removes signal connections for good; in the shared
    // window this would change what the other tests see.
    std::unique_ptr<MainWindow> probe;   // for actionsConnectedByName
};

void TestMainWindow::initTestCase()
{
    // Installed before the windows are built, so a message raised during construction is caught
    // too. QFAIL returns only from the lambda: the running test is marked as failed but carries
    // on.
    setMessageSink([](const QString& text) { QFAIL(qPrintable("unexpected message: " + text)); });
    // The font the form's geometry was drawn for (8.25 pt at 96 DPI); larger
    // fonts are the subject of tst_form_fit.
    QFont font = QApplication::font();
    // 8.25 pt at 96 DPI is 8.25 * 96 / 72 = 11 pixels. A pixel size doesn't depend on the screen's
    // DPI. It has to be set before the windows are created, as startState compares the exact
    // window size.
    font.setPixelSize(11);
    QApplication::setFont(font);
    window = std::make_unique<MainWindow>();
    probe = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanupTestCase()
{
    // The windows go first, while the failing sink is still in place, so a message sent during
    // their destruction would be noticed as well.
    window.reset();
    probe.reset();
    setMessageSink({});
}

// Checks the shared window as the constructor leaves it; it is not shown and nothing is typed into
// it.
void TestMainWindow::startState()
{
    MainWindow& w = *window;
    QCOMPARE(w.windowTitle(), QStringLiteral("TAMRIS  -  Ostrelvane"));
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.size(), QSize(801, 558));

    auto* bar = find<QProgressBar>("progressBar");
    QVERIFY(bar);
    QCOMPARE(bar->value(), 0);
    // isHidden tells whether the bar itself was hidden. isVisible would be no use here: it is
    // false for any child of a window that hasn't been shown.
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);

    // Both curves attached, experimental first; the plot holds nothing else.
    const QwtPlotItemList items = w.plot->itemList();
    // Qwt lists the items in ascending z order, which is also the order of drawing, so signal2
    // lies beneath signal.
    QCOMPARE(items.size(), 2);
    // QCOMPARE needs the same type on both sides, hence the casts to the item base class here and
    // to QObject further down.
    QCOMPARE(items[0], static_cast<QwtPlotItem*>(w.signal2));
    QCOMPARE(items[1], static_cast<QwtPlotItem*>(w.signal));
    QCOMPARE(w.signal->title().text(), QStringLiteral("Text"));
    QCOMPARE(w.signal2->title().text(), QStringLiteral("Text"));
    QCOMPARE(w.signal->dataSize(), size_t(0));

    // The zoomer belongs to the canvas, not to the plot, so it follows the mouse over the drawing
    // area only and is deleted along with the canvas.
    QCOMPARE(w.zoomer->parent(), static_cast<QObject*>(w.plot->canvas()));
    QCOMPARE(w.zoomer->rubberBand(), QwtPicker::RectRubberBand);
    QCOMPARE(w.zoomer->trackerMode(), QwtPicker::AlwaysOn);
    QCOMPARE(w.zoomer->rubberBandPen().color(), QColor(Qt::black));
    QCOMPARE(w.zoomer->trackerPen().color(), QColor(Qt::black));
    // A cosmetic pen keeps its width on screen whatever scaling the painter applies.
    QVERIFY(w.zoomer->rubberBandPen().isCosmetic());
    QVERIFY(w.zoomer->trackerPen().isCosmetic());

    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QCOMPARE(w.statusBar()->objectName(), QStringLiteral("statusBar"));
}

// Plain numbers and arrays in a class have no defined value unless the constructor or an
// initializer sets them, so a newly added member needs both its initial value and a line here.
void TestMainWindow::startMembersAreZero()
{
    const MainWindow& w = *window;
    QVERIFY(w.myFilename.isEmpty());
    QVERIFY(w.intens.empty());
    QVERIFY(w.ppm.empty());
    // Collected into one array so that a single check covers them. A failure therefore says that
    // some value is nonzero, but not which one.
    const int ints[] = {w.td,      w.bla,        w.bla2,      w.axe,        w.ref,     w.change,
                        w.status1, w.status2,    w.status3,   w.status4,    w.status5, w.large,
                        w.scaleexp, w.scaleexp2, w.scalecalc, w.scalecalc2, w.invertorder,
                        w.spin1coil, w.spin1coil2, w.boltz1,  w.boltz2};
    QVERIFY(allZero(ints));
    const double doubles[] = {w.vII, w.vI, w.expmid, w.expwidth};
    QVERIFY(allZero(doubles));
    QVERIFY(allZero(w.yaxis) && allZero(w.largeyaxis));
    QVERIFY(allZero(w.xaxis) && allZero(w.largexaxis));
    QVERIFY(allZero(w.yy) && allZero(w.largeyy));
    QVERIFY(allZero(w.ttf) && allZero(w.largettf));
    QVERIFY(allZero(w.tts) && allZero(w.largetts));
    // The dialog values are 0.0 until their first OK.
    QCOMPARE(varia, 0.0);
    // These values are not members of the window but shared by the whole process, so the check
    // holds only as long as no test in this program has confirmed one of the dialogs. Against 0.0
    // the relative tolerance of QCOMPARE shrinks to nothing, so only zero passes.
    QCOMPARE(scaleconst, 0.0);
    QCOMPARE(coildeg, 0.0);
    QCOMPARE(scalecalcspec, 0.0);
}

// Produces 70 rows: 15 Main Site fields and 11 fields on each of the five other pages.
void TestMainWindow::fieldDefaults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    const char* const mainSite[][2] = {{"Larmor", "100"}, {"Center", "100"}, {"Width", "400000"}, {"LB", "100"},
                                       {"GB", "0"},       {"Spin", "1.5"},   {"POWDER", "40"},    {"Diso", "0"},
                                       {"CQ", "10"},      {"Eta", "0.4"},    {"Span", "0"},       {"Skew", "0"},
                                       {"Alpha", "0"},    {"Beta", "0"},     {"Gamma", "0"}};
    for (const auto& f : mainSite) QTest::newRow(f[0]) << f[0] << "tab" << f[1];
    // Indexed by site number minus 2. The page names skip tab_5, so the Fifth Site is pages[3],
    // "tab_6", and can't be derived from the number.
    const char* const pages[] = {"tab_2", "tab_3", "tab_4", "tab_6", "tab_7"};
    for (int site = 2; site <= 6; ++site)
        for (const SiteRow& r : siteRows()) {
            const QString name = QStringLiteral("%1_%2").arg(r.stem).arg(site);
            QTest::newRow(qPrintable(name)) << name << pages[site - 2] << r.defaultText;
        }
}

void TestMainWindow::fieldDefaults()
{
    QFETCH(QString, field);
    QFETCH(QString, page);
    QFETCH(QString, text);
    auto* edit = window->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    QCOMPARE(edit->text(), text);
    // Layouts own no widgets: however deeply the boxes are nested, the field's parent is the page
    // that carries the outermost layout.
    QCOMPARE(edit->parent()->objectName(), page);
    // The form checks nothing: any text may be typed.
    QVERIFY(!edit->validator());
    QVERIFY(edit->inputMask().isEmpty());
    QVERIFY(!edit->isReadOnly());
    // The default limit of QLineEdit, which means the form sets none of its own.
    QCOMPARE(edit->maxLength(), 32767);
}

void TestMainWindow::captions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rich");
    struct Caption {
        const char* name;
        QString text;
        bool rich;
    };
    // The Main Site has labels of its own, and their captions are not quite those of siteRows: the
    // alpha caption here has no trailing blanks, while on the other pages it has 33.
    const Caption mainSite[] = {{"label_2", "Larmor Frequency (MHz)", false},
                                {"label_4", "Centre Frequency (MHz)", false},
                                {"label_5", "Spectral Width (Hz)", false},
                                {"label_7", "Lorentzian Broadening (Hz)", false},
                                {"label_15", "Gaussian Broadening (Hz)", false},
                                {"label_6", kSpinCaption, false},
                                {"label_3", "Powder Average Quality", false},
                                {"label_9", QString::fromUtf8("\u03b4iso (ppm)"), true},
                                {"label_14", "CQ (MHz)", true},
                                {"label_13", QString::fromUtf8("\u03b7"), false},
                                {"label_12", kOmegaCaption, false},
                                {"label_11", QString::fromUtf8("\u03ba"), false},
                                {"label_10", QString::fromUtf8("\u03b1 (\u00b0)"), false},
                                {"label_8", QString::fromUtf8("\u03b2 (\u00b0)"), false},
                                {"label", QString::fromUtf8("\u03b3 (\u00b0)"), false}};
    for (const Caption& c : mainSite) QTest::newRow(c.name) << c.name << c.text << c.rich;
    const std::vector<SiteRow> rows = siteRows();
    for (int page = 0; page < 5; ++page)
        for (int i = 0; i < 11; ++i) {
            const QString name = QStringLiteral("label_%1").arg(kSiteLabels[page][i]);
            QTest::newRow(qPrintable(name)) << name << rows[i].caption << rows[i].rich;
        }
}

void TestMainWindow::captions()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, rich);
    auto* l = window->findChild<QLabel*>(label);
    QVERIFY2(l, qPrintable(label));
    // With AutoText, Qt decides from the text itself whether it is markup. That is why the rich
    // captions are also tested with mightBeRichText; if Qt took them for plain text, the tags
    // would be shown as they stand.
    QCOMPARE(l->textFormat(), Qt::AutoText);
    QVERIFY(!l->text().contains('&'));
    // Plain captions must match to the last blank, the padding at the end included.
    if (!rich) {
        QCOMPARE(l->text(), text);
        return;
    }
    // Rich captions: the subscript is a real subscript span.
    QVERIFY(Qt::mightBeRichText(l->text()));
    // The document strips the markup, so the words can be compared without fixing the exact HTML.
    // The position of the subscript is lost in that step and is checked separately on the raw
    // text.
    QTextDocument doc;
    doc.setHtml(l->text());
    QCOMPARE(doc.toPlainText(), text);
    QVERIFY(l->text().contains(QStringLiteral("vertical-align:sub;")));
}

void TestMainWindow::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    // Eight names for the first four pages; the last two have one more for the inner box, and the
    // length of this list is how the test tells the two forms apart.
    QTest::addColumn<QStringList>("layouts");  // page layout [, inner], row layout, six columns
    QTest::addColumn<QList<QStringList>>("columns");

    QTest::newRow("Main Site")
        << 0 << "tab" << "Main Site"
        << QStringList{"verticalLayout_3",  "horizontalLayout_9", "verticalLayout_6", "verticalLayout_8",
                       "verticalLayout_2",  "verticalLayout",     "verticalLayout_7", "verticalLayout_9"}
        << QList<QStringList>{{"label_2", "label_4", "label_5", "label_7", "label_15"},
                              {"Larmor", "Center", "Width", "LB", "GB"},
                              {"label_6", "label_3", "label_9", "label_14", "label_13"},
                              {"Spin", "POWDER", "Diso", "CQ", "Eta"},
                              {"label_12", "label_11", "label_10", "label_8", "label"},
                              {"Span", "Skew", "Alpha", "Beta", "Gamma"}};

    const char* const pages[] = {"tab_2", "tab_3", "tab_4", "tab_6", "tab_7"};
    const char* const titles[] = {"Second Site", "Third Site", "Fourth Site", "Fifth Site", "Sixth Site"};
    const QStringList layouts[] = {
        {"verticalLayout_14", "horizontalLayout_10", "verticalLayout_10", "verticalLayout_11", "verticalLayout_4",
         "verticalLayout_5", "verticalLayout_12", "verticalLayout_13"},
        {"verticalLayout_21", "horizontalLayout_11", "verticalLayout_15", "verticalLayout_16", "verticalLayout_17",
         "verticalLayout_18", "verticalLayout_19", "verticalLayout_20"},
        {"verticalLayout_28", "horizontalLayout_12", "verticalLayout_22", "verticalLayout_23", "verticalLayout_24",
         "verticalLayout_25", "verticalLayout_26", "verticalLayout_27"},
        {"horizontalLayout_2", "verticalLayout_41", "horizontalLayout_13", "verticalLayout_29", "verticalLayout_30",
         "verticalLayout_31", "verticalLayout_32", "verticalLayout_33", "verticalLayout_34"},
        {"horizontalLayout_3", "verticalLayout_42", "horizontalLayout_14", "verticalLayout_35", "verticalLayout_36",
         "verticalLayout_37", "verticalLayout_38", "verticalLayout_39", "verticalLayout_40"}};
    const std::vector<SiteRow> rows = siteRows();
    // Half-open ranges of siteRows, one for each pair of caption and field columns: rows 0 to 3
    // are Larmor to Diso, 4 to 7 are CQ to Skew, 8 to 10 are Alpha to Gamma. The ranges must cover
    // the 11 rows without a gap.
    const int groups[3][2] = {{0, 4}, {4, 8}, {8, 11}};
    for (int p = 0; p < 5; ++p) {
        QList<QStringList> columns;
        for (const auto& g : groups) {
            QStringList captions, fields;
            for (int i = g[0]; i < g[1]; ++i) {
                captions << QStringLiteral("label_%1").arg(kSiteLabels[p][i]);
                // Page index 0 is site 2, so the Second Site gives Larmor_2 and the last page
                // Larmor_6. The tab index is p + 1, as tab 0 is the Main Site.
                fields << QStringLiteral("%1_%2").arg(rows[i].stem).arg(p + 2);
            }
            // Captions before fields: the test relies on even columns being labels and odd ones
            // being line edits.
            columns << captions << fields;
        }
        QTest::newRow(titles[p]) << p + 1 << pages[p] << titles[p] << layouts[p] << columns;
    }
}

void TestMainWindow::pages()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QStringList, layouts);
    QFETCH(QList<QStringList>, columns);

    auto* tabs = find<QTabWidget>("tabWidget");
    QWidget* w = tabs->widget(index);
    QCOMPARE(w->objectName(), page);
    QCOMPARE(tabs->tabText(index), title);

    // Page layout (with an inner vertical box on the Fifth and Sixth Site pages),
    // one row, six columns of captions and fields, margins 11 and spacing 6 at
    // the top, spacing 6 everywhere.
    QLayout* top = w->layout();
    QCOMPARE(top->objectName(), layouts[0]);
    QCOMPARE(top->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(top->spacing(), 6);
    QCOMPARE(top->count(), 1);
    QLayout* row = top->itemAt(0)->layout();
    // Index of the next layout name to compare. With 8 names the row is layouts[1] and the columns
    // start at 2; with 9 the inner box takes index 1, the row 2, and the columns start at 3.
    int next = 1;
    if (layouts.size() == 9) {
        QVERIFY(qobject_cast<QHBoxLayout*>(top));
        QCOMPARE(row->objectName(), layouts[next++]);
        QVERIFY(qobject_cast<QVBoxLayout*>(row));
        QCOMPARE(row->count(), 1);
        // Steps down into the inner box, after which both page forms are checked by the same code.
        row = row->itemAt(0)->layout();
    } else {
        QVERIFY(qobject_cast<QVBoxLayout*>(top));
    }
    QVERIFY(qobject_cast<QHBoxLayout*>(row));
    QCOMPARE(row->objectName(), layouts[next++]);
    QCOMPARE(row->spacing(), 6);
    QCOMPARE(row->count(), 6);
    for (int c = 0; c < 6; ++c) {
        QLayout* column = row->itemAt(c)->layout();
        QVERIFY(qobject_cast<QVBoxLayout*>(column));
        QCOMPARE(column->objectName(), layouts[next + c]);
        QCOMPARE(column->spacing(), 6);
        QStringList names;
        for (int i = 0; i < column->count(); ++i) {
            // widget() is null for a spacer or a nested layout, so a column may hold nothing but
            // widgets.
            QWidget* item = column->itemAt(i)->widget();
            QVERIFY(item);
            QCOMPARE(item->parentWidget(), w);
            QVERIFY(c % 2 == 0 ? qobject_cast<QLabel*>(item) != nullptr : qobject_cast<QLineEdit*>(item) != nullptr);
            names << item->objectName();
        }
        QCOMPARE(names, columns[c]);
    }

    // Tab walks the fields column by column, top to bottom.
    QStringList fields;
    // Columns 1, 3 and 5 hold the fields; joined in that order they give the expected Tab
    // sequence.
    for (int c = 1; c < 6; c += 2) fields << columns[c];
    for (int i = 0; i + 1 < fields.size(); ++i) {
        QWidget* from = w->findChild<QLineEdit*>(fields[i]);
        QWidget* expected = w->findChild<QLineEdit*>(fields[i + 1]);
        // The focus chain also contains widgets that Tab passes over, such as the labels, so the
        // loop moves on to the next one that accepts focus by Tab. Between two neighbouring fields
        // of the list nothing else may take the focus.
        QWidget* to = from->nextInFocusChain();
        while (to && !(to->focusPolicy() & Qt::TabFocus)) to = to->nextInFocusChain();
        QCOMPARE(to, expected);
    }
}

void TestMainWindow::centralArea()
{
    auto* central = find<QWidget>("centralWidget");
    QCOMPARE(window->centralWidget(), central);
    auto* grid = qobject_cast<QGridLayout*>(central->layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("gridLayout_2"));
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(grid->columnCount(), 1);

    // Gives the cell as row, column, row span and column span, so {1, 0, 1, 1} is a single cell in
    // the second row.
    auto rowOf = [grid](QWidget* widget) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return QList<int>{row, column, rowSpan, columnSpan};
    };
    auto* tabs = find<QTabWidget>("tabWidget");
    QCOMPARE(rowOf(tabs), (QList<int>{1, 0, 1, 1}));
    QCOMPARE(rowOf(find<QProgressBar>("progressBar")), (QList<int>{2, 0, 1, 1}));
    QCOMPARE(rowOf(window->plot), (QList<int>{3, 0, 1, 1}));
    // The first row of the grid is empty; the tabs, the progress bar and the plot fill rows 1 to
    // 3.
    QVERIFY(!grid->itemAtPosition(0, 0));

    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->maximumHeight(), 170);
    // The largest size Qt allows, and its default: the width is left free, while the height is
    // capped at 170.
    QCOMPARE(tabs->maximumWidth(), 16777215);
}

void TestMainWindow::startVisibility()
{
    // Hidden at start: the experimental-spectrum commands, Add Boltzmann
    // Effects and the overtones beyond Second OT (default spin 1.5).
    const QStringList hidden{"actionSet_to_Experimental_Frequency",
                             "actionRemove_Experimental_Spectrum",
                             "actionUse_Experimental_Spectral_Width",
                             "actionSet_to_Experimental_Center_Frequency",
                             "actionScale_Experimental_Spectrum",
                             "actionAdd_Boltzmann_Effects",
                             "actionThird_OT",
                             "actionFourth_OT",
                             "actionFifth_OT",
                             "actionSixth_OT",
                             "actionSeventh_OT",
                             "actionEighth_OT"};
    // Counts the commands of the tables, not those of the window: it shows that the loop went
    // through the full list and that none was dropped from it.
    int count = 0;
    for (const ActionRow& row : allActions()) {
        QAction* a = find<QAction>(row.name);
        QVERIFY2(a, row.name);
        // An action's visibility is a property of its own, so unlike a widget's it can be tested
        // although the window isn't shown.
        QCOMPARE(a->isVisible(), !hidden.contains(row.name));
        QVERIFY(!a->isVisible() || a->isEnabled());  // Qt disables what it hides
        QVERIFY(!a->isCheckable());
        QVERIFY(a->icon().isNull());
        ++count;
    }
    QCOMPARE(count, 69);
    // A submenu stays reachable even if some of its entries are hidden.
    for (QMenu* m : window->findChildren<QMenu*>()) QVERIFY(m->menuAction()->isVisible());
}

void TestMainWindow::spinCheck_data()
{
    QTest::addColumn<QStringList>("spins");  // texts put into Spin, in order
    QTest::addColumn<bool>("typed");         // typed by key or written with setText
    // For the spins that are accepted this is 2 * spin - 1: spin 1 gives 1, 2.5 gives 4, 4.5 gives
    // 8. After 0.5, 2, 4, 5, an empty field or letters, the number from the last accepted spin
    // stays in force.
    QTest::addColumn<int>("overtones");      // First ... this many OT shown, the rest hidden

    // Each case runs twice, because typing passes through intermediate texts and setText does not.
    // Typing 3.5 goes through "3", which shows five overtones, before the full text shows six.
    for (bool typed : {true, false}) {
        const char* how = typed ? "typed" : "written";
        auto row = [&](const char* name, const QStringList& spins, int overtones) {
            // The prefix keeps the row names of the two passes apart.
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(how, name))) << spins << typed << overtones;
        };
        row("1", {"1"}, 1);
        row("2.5", {"2.5"}, 4);
        row("3", {"3"}, 5);
        row("3.5", {"3.5"}, 6);
        row("4.5", {"4.5"}, 8);
        row("2.5 then 4 changes nothing", {"2.5", "4"}, 4);
        row("2.5, 4, 4.5", {"2.5", "4", "4.5"}, 8);
        row("3.0 is 3", {"3.0"}, 5);
        row("1.50 is 1.5 after 4.5", {"4.5", "1.50"}, 2);
        row("empty after 3", {"3", ""}, 5);
        row("letters after 4.5", {"4.5", "spin"}, 8);
        row("0.5 and 2 after 1", {"1", "0.5", "2"}, 1);
        row("5 after 3.5", {"3.5", "5"}, 6);
    }
}

void TestMainWindow::spinCheck()
{
    QFETCH(QStringList, spins);
    QFETCH(bool, typed);
    QFETCH(int, overtones);

    // A window for each row: the result depends on the spins entered before, so a shared one would
    // carry the last row's state into the next. A new window starts at spin 1.5 with two
    // overtones.
    MainWindow w;
    auto* spin = w.findChild<QLineEdit*>("Spin");
    for (const QString& text : spins) {
        if (typed) {
            spin->selectAll();
            // Clearing is a step of its own because keyClicks sends no keys for an empty text; in
            // the row "empty after 3" this key press is the entire input.
            QTest::keyClick(spin, Qt::Key_Backspace);
            QTest::keyClicks(spin, text);
        } else {
            spin->setText(text);
        }
        // The field must hold just what was entered, even when the spin is not accepted: the check
        // changes the menu, never the text.
        QCOMPARE(spin->text(), text);
    }
    // With 4 overtones, First to Fourth must be visible and Fifth to Eighth hidden.
    for (int i = 0; i < 8; ++i) QCOMPARE(w.findChild<QAction*>(kOvertones[i])->isVisible(), i < overtones);
    QVERIFY(w.findChild<QAction*>("actionChange_Coil_Angle")->isVisible());
}

// Also supplies the rows for actionsConnectedByName, which reads only the name column.
void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("shortcut");
    for (const ActionRow& r : allActions()) QTest::newRow(r.name) << r.name << r.text << r.place << r.shortcut;
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, place);
    QFETCH(QString, shortcut);

    // Only direct children are searched, so the action must belong to the window and not to the
    // menu that shows it. shortcutKeys relies on the same ownership when it collects the other
    // actions.
    auto* a = window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->text(), text);
    QCOMPARE(a->shortcut(), QKeySequence(shortcut, QKeySequence::PortableText));
    // Qt takes the tool tip from the text when none has been set, so equality means there is no
    // separate tool tip.
    QVERIFY(a->toolTip() == text && a->statusTip().isEmpty());

    // Exactly one place: its own menu or the tool bar.
    QStringList places;
    // An action can be added to several menus or bars at once. The holders are therefore collected
    // and compared as a list, and a second place fails the test just as a missing one does.
    for (QWidget* holder : window->findChildren<QWidget*>())
        if ((qobject_cast<QMenu*>(holder) || qobject_cast<QToolBar*>(holder) || qobject_cast<QMenuBar*>(holder)) &&
            holder->actions().contains(a))
            places << holder->objectName();
    QCOMPARE(places, QStringList{place});
}

void TestMainWindow::actionsConnectedByName_data()
{
    actions_data();
}

void TestMainWindow::actionsConnectedByName()
{
    QFETCH(QString, name);
    // This action leads straight to close() and has no slot named after it.
    if (name == QLatin1String("actionClose")) return;  // see slotsAndClose

    // Each row cuts a different connection, so the rows share one window.
    MainWindow& w = *probe;
    auto* a = w.findChild<QAction*>(name);
    // The name follows Qt's rule for connecting slots by name, on_<object>_<signal>, so renaming
    // an action without its slot breaks the command without a compile error. The "1" put in front
    // of it below is the mark that the SLOT macro adds.
    const QByteArray slot = "on_" + name.toLatin1() + "_triggered()";
    const int index = w.metaObject()->indexOfSlot(slot);
    QVERIFY2(index >= 0, slot.constData());
    QCOMPARE(w.metaObject()->method(index).access(), QMetaMethod::Private);
    // disconnect() succeeds only when exactly this connection exists.
    QVERIFY2(QObject::disconnect(a, SIGNAL(triggered()), &w, QByteArray("1" + slot).constData()), slot.constData());
    // A null slot stands for any slot of the window. Since the expected connection has just been
    // cut, success here would mean that the command was handled twice.
    QVERIFY(!QObject::disconnect(a, SIGNAL(triggered()), &w, nullptr));  // no second receiver in the window
}

void TestMainWindow::slotsAndClose()
{
    const QMetaObject* mo = &MainWindow::staticMetaObject;
    int slotCount = 0;
    // Starts behind the methods inherited from Qt's classes, so only the window's own are
    // examined. Anything other than a private slot, such as a signal or an invokable method,
    // fails.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        QVERIFY2(m.methodType() == QMetaMethod::Slot, m.methodSignature().constData());
        QCOMPARE(m.access(), QMetaMethod::Private);
        ++slotCount;
    }
    // The match with the number of actions is a coincidence: 68 actions have a slot of their own,
    // actionClose has none, and on_Spin_textChanged makes 69.
    QCOMPARE(slotCount, 69);
    QCOMPARE(mo->indexOfSlot("on_actionClose_triggered()"), -1);

    // A separate window, because the two checks below succeed by removing the connections they
    // look for.
    MainWindow w;
    QVERIFY(QObject::disconnect(w.findChild<QLineEdit*>("Spin"), SIGNAL(textChanged(QString)), &w,
                                SLOT(on_Spin_textChanged(QString))));
    QVERIFY(QObject::disconnect(w.findChild<QAction*>("actionClose"), SIGNAL(triggered()), &w, SLOT(close())));
}

void TestMainWindow::menuTree_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    // Object name of the parent object; for a submenu this must be the menu in which it appears.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("menuBar") << "menuBar" << "" << "MainWindow"
                             << QStringList{"menuFile", "menuScale", "menuTools", "menuHelp"};
    QTest::newRow("File") << "menuFile" << "File" << "menuBar"
                          << QStringList{"actionOpen", "actionRead_TAMRIS_parameters", "actionSave",
                                         "actionSave_Parameters", "-", "actionClose"};
    QTest::newRow("Scale") << "menuScale" << "Scale" << "menuBar"
                           << QStringList{"actionChemical_Shifts", "actionFrequency", "-", "menuReference_Frequency",
                                          "menuCenter_Frequency", "-", "actionUse_Experimental_Spectral_Width",
                                          "actionScale_Experimental_Spectrum", "actionScale_Calculated_Spectrum"};
    QTest::newRow("Reference Frequency")
        << "menuReference_Frequency" << "Reference Frequency" << "menuScale"
        << QStringList{"actionSet_as_Larmor_Frequency", "actionChange_Reference_Frequency",
                       "actionSet_to_Experimental_Frequency"};
    QTest::newRow("Center Frequency")
        << "menuCenter_Frequency" << "Center Frequency" << "menuScale"
        << QStringList{"actionSet_as_Larmor_Frequency_2", "menuSet_as_Overtone_Frequency",
                       "actionSet_to_Experimental_Center_Frequency"};
    QStringList ot;
    for (const char* o : kOvertones) ot << o;
    QTest::newRow("Set as Overtone Frequency")
        << "menuSet_as_Overtone_Frequency" << "Set as Overtone Frequency" << "menuCenter_Frequency" << ot;
    QTest::newRow("Tools") << "menuTools" << "Tools" << "menuBar"
                           << QStringList{"menuCommon_Spin_Pairs", "actionUntie_All_Sites", "-",
                                          "actionRemove_Experimental_Spectrum", "-", "menuCopy_Parameters", "-",
                                          "actionChange_Coil_Angle", "-", "actionAdd_Boltzmann_Effects",
                                          "actionRemove_Boltzmann_Effects"};
    QTest::newRow("Common Spin Pairs")
        << "menuCommon_Spin_Pairs" << "Common Spin Pairs" << "menuTools"
        << QStringList{"menu35Cl_37Cl", "menu47Ti_49Ti",   "menu63Cu_65Cu", "menu79Br_81Br",
                       "menu113In_115In", "menu185Re_187Re", "-",           "actionInvert_order"};
    const char* const pairTitles[] = {"35Cl / 37Cl", "47Ti / 49Ti", "63Cu / 65Cu",
                                      "79Br / 81Br", "113In / 115In", "185Re / 187Re"};
    for (int r = 0; r < 6; ++r) {
        QStringList entries;
        // Starts at 1, since column 0 is the submenu's own name.
        for (int c = 1; c <= 5; ++c) entries << kTieGrid[r][c];
        QTest::newRow(pairTitles[r]) << kTieGrid[r][0] << pairTitles[r] << "menuCommon_Spin_Pairs" << entries;
    }
    QTest::newRow("Copy Parameters") << "menuCopy_Parameters" << "Copy Parameters" << "menuTools"
                                     << QStringList{"actionTo_Site_2", "actionTo_Site_3", "actionTo_Fourth_Site",
                                                    "actionTo_Fifth_Site", "actionTo_Sixth_Site"};
    QTest::newRow("Help") << "menuHelp" << "Help" << "menuBar"
                          << QStringList{"actionOpen_Help_File", "actionTutorial_Videos", "-", "actionAbout"};
    QTest::newRow("mainToolBar") << "mainToolBar" << "" << "MainWindow"
                                 << QStringList{"actionCalculate", "actionCalculate_Figure_2000_pts"};
}

void TestMainWindow::menuTree()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QString, parent);
    QFETCH(QStringList, entries);

    auto* holder = window->findChild<QWidget*>(menu);
    QVERIFY2(holder, qPrintable(menu));
    QCOMPARE(holder->parent()->objectName(), parent);
    // Only menus have a title to compare; the empty titles in the rows for the menu bar and the
    // tool bar are not used.
    if (auto* m = qobject_cast<QMenu*>(holder)) QCOMPARE(m->title(), title);
    QCOMPARE(entriesOf(holder), entries);

    if (menu == QLatin1String("menuBar")) {
        QCOMPARE(window->menuBar(), holder);
        // Counted once, in the menu bar row: 4 top menus, 3 for frequencies, Common Spin Pairs
        // with its 6 isotope pairs, and Copy Parameters make 15. A menu missing from the rows
        // above would show up here.
        QCOMPARE(window->findChildren<QMenu*>().size(), 15);
    }
    if (auto* bar = qobject_cast<QToolBar*>(holder)) {
        QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(bar->windowTitle().isEmpty());
    }
}

// Covers the six shortcuts found in kPlainActions. Keys and modifiers travel as plain int columns
// and are cast back before the key press.
void TestMainWindow::shortcutKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << "actionCalculate" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+O") << "actionOpen" << int(Qt::Key_O) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+R") << "actionRead_TAMRIS_parameters" << int(Qt::Key_R) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+S") << "actionSave" << int(Qt::Key_S) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+P") << "actionSave_Parameters" << int(Qt::Key_P) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Q") << "actionClose" << int(Qt::Key_Q) << int(Qt::ControlModifier);
}

void TestMainWindow::shortcutKeys()
{
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    MainWindow w;
    w.show();
    // Qt delivers shortcuts only in the active window, so the key press has to wait until the
    // window system has activated it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The key press is what is tested here, not the command: keep it from running.
    auto* a = w.findChild<QAction*>(action);
    // Cuts whatever leads from the action to the window, close() included. The action still emits
    // triggered, which is what the spy counts.
    QObject::disconnect(a, nullptr, &w, nullptr);
    QSignalSpy triggered(a, &QAction::triggered);
    QList<QSignalSpy*> others;
    // The other actions are watched too, so a key that sets off a second command is noticed, and
    // they are cut from the window so that such a command can't run and open a dialog.
    for (QAction* other : w.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == a) continue;
        QObject::disconnect(other, nullptr, &w, nullptr);
        others << new QSignalSpy(other, &QAction::triggered);
    }

    // Typed while a parameter field has the focus, as a user does.
    auto* field = w.findChild<QLineEdit*>("Larmor");
    field->setFocus();
    // The line edit sees the key first, and it handles Return and some Ctrl combinations itself;
    // the shortcut must win over the field.
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    for (QSignalSpy* spy : others) QCOMPARE(spy->count(), 0);
    qDeleteAll(others);
    // Still the default, so the key press left no character in the field.
    QCOMPARE(field->text(), QStringLiteral("100"));
}

void TestMainWindow::closeEndsTheWindow()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Here the connection is left in place, so the key press must really close the window, where
    // shortcutKeys only checks that the action fires.
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.isVisible());

    // Closing only hides the window; the object on the stack lives on and can be shown again for
    // the second way, the action itself.
    w.show();
    w.findChild<QAction*>("actionClose")->trigger();
    QVERIFY(!w.isVisible());
}

// Provides main() with a QApplication, which must exist before the font is set and the windows are
// built. The moc output is included at the end because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
