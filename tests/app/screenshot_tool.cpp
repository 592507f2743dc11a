// Saves PNGs of the main window, its menus, a value dialog, the About box and
// the message box with the longest reports into the directory given as the
// first argument (default: the working one).
#include "about.h"
#include "coilangle.h"
#include "dialog.h"
#include "file_dialogs.h"
#include "mainwindow.h"
#include "scalecalc.h"
#include "scalespec.h"
#include "screen_scaling.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QErrorMessage>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget& widget, const QDir& dir, const QString& name)
{
    widget.show();
    widget.raise();
    widget.activateWindow();
    settle();
    const QString path = dir.filePath(name);
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// Runs command, which brings up a modal dialog of kind T, and hands the
// dialog to answer once it shows.
template <class T>
void whileOpen(const std::function<void()>& command, const std::function<void(T&)>& answer)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        answer(*dialog);
    });
    poll.start(50);
    command();
}

// The message box that command brings up, saved and closed.
bool saveMessage(const QDir& dir, const QString& name, const std::function<void()>& command)
{
    bool ok = false;
    whileOpen<QErrorMessage>(command, [&](QErrorMessage& box) {
        settle();
        const QString path = dir.filePath(name);
        ok = box.grab().save(path);
        std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
        box.accept();
    });
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Scaled and sized as the program opens, so that the pictures show what a
    // user at this screen's font DPI sees.
    prepareScreenScaling();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    bool ok = true;

    MainWindow window;
    fitToScreen(&window);
    ok &= save(window, dir, "main-window-start.png");
    // The default form, calculated: what the README shows.
    window.findChild<QAction*>("actionCalculate")->trigger();
    ok &= save(window, dir, "main-window.png");
    // "Calculate High Quality Spectrum" on a spin-9/2 site with a tilted
    // shielding tensor, so that all four octants are binned.
    const std::pair<const char*, const char*> heavy[] = {
        {"Spin", "4.5"}, {"CQ", "3"}, {"Span", "200"}, {"Skew", "0.3"},
        {"Alpha", "20"}, {"Beta", "30"}, {"Gamma", "10"}, {"POWDER", "60"},
    };
    QStringList typed;
    for (const auto& f : heavy) {
        typed << window.findChild<QLineEdit*>(f.first)->text();
        window.findChild<QLineEdit*>(f.first)->setText(f.second);
    }
    window.findChild<QAction*>("actionCalculate_Figure_2000_pts")->trigger();
    ok &= save(window, dir, "main-window-high-quality.png");
    for (int i = 0; i < typed.size(); ++i) window.findChild<QLineEdit*>(heavy[i].first)->setText(typed[i]);

    // The default spectrum exported as a TopSpin folder and read back: the red
    // overlay should hide the blue curve; then the same on the frequency axis.
    QTemporaryDir exportDir;
    const QString tree = exportDir.filePath("exported");
    window.findChild<QAction*>("actionCalculate")->trigger();
    setFileDialogSink([&](FileDialogKind, const QString&) { return tree; });
    window.findChild<QAction*>("actionSave")->trigger();
    setFileDialogSink([&](FileDialogKind, const QString&) { return tree + "/1/pdata/1/1r"; });
    window.findChild<QAction*>("actionOpen")->trigger();
    setFileDialogSink({});
    ok &= save(window, dir, "main-window-overlay.png");
    window.findChild<QAction*>("actionFrequency")->trigger();
    ok &= save(window, dir, "main-window-overlay-hz.png");
    // A narrow window on the Hz axis, whose long labels need room.
    const QSize size = window.size();
    window.resize(700, size.height());
    ok &= save(window, dir, "main-window-narrow-hz.png");
    window.resize(size);
    window.findChild<QAction*>("actionChemical_Shifts")->trigger();
    auto* tabs = window.findChild<QTabWidget*>("tabWidget");
    tabs->setCurrentIndex(1);
    ok &= save(*tabs, dir, "second-site.png");
    tabs->setCurrentIndex(0);

    for (const char* name : {"menuScale", "menuTools", "menuCommon_Spin_Pairs", "menuCenter_Frequency"}) {
        auto* menu = window.findChild<QMenu*>(name);
        menu->popup(window.mapToGlobal(QPoint(40, 40)));
        ok &= save(*menu, dir, QStringLiteral("%1.png").arg(name));
        menu->hide();
    }

    Dialog reference(&window);
    ok &= save(reference, dir, "dialog-reference.png");
    ScaleSpec scaleSpec(&window);
    ok &= save(scaleSpec, dir, "dialog-scalespec.png");
    CoilAngle coil(&window);
    ok &= save(coil, dir, "dialog-coilangle.png");
    ScaleCalc scaleCalc(&window);
    ok &= save(scaleCalc, dir, "dialog-scalecalc.png");
    About about;
    ok &= save(about, dir, "about.png");

    // The longest reports: a typed reference that gives no ppm axis, the same
    // spectrum calculated on the Hz axis and then shown in ppm, and long paths.
    auto trigger = [&](const char* action) { return [&window, action] { window.findChild<QAction*>(action)->trigger(); }; };
    whileOpen<QDialog>(trigger("actionChange_Reference_Frequency"), [](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("1e30");
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ok &= saveMessage(dir, "message-reference-refusal.png", trigger("actionCalculate"));
    window.findChild<QAction*>("actionFrequency")->trigger();
    window.findChild<QAction*>("actionCalculate")->trigger();
    ok &= saveMessage(dir, "message-stored-reference.png", trigger("actionChemical_Shifts"));
    const QString longPath = exportDir.filePath(QString(70, 'a') + "/Spektren f\u00fcr K\u00fchl/" + QString(50, 'b') +
                                                "/parameters.par");
    setFileDialogSink([&](FileDialogKind, const QString&) { return longPath; });
    ok &= saveMessage(dir, "message-long-path.png", trigger("actionRead_TAMRIS_parameters"));
    // A path past the system's limit: shown shortened, with the reason in sight.
    const QString pastTheLimit = exportDir.filePath(QString(4200, 'c') + "/parameters.par");
    setFileDialogSink([&](FileDialogKind, const QString&) { return pastTheLimit; });
    ok &= saveMessage(dir, "message-path-past-the-limit.png", trigger("actionSave_Parameters"));
    setFileDialogSink({});
    return ok ? 0 : 1;
}
