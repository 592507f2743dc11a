// The window's mode members and dialog values as the calculation receives
// them: every one of them must reach the copy handed to the core.
#include "mainwindow.h"

#include "calculate_spectrum.h"
#include "coilangle.h"
#include "dialog.h"
#include "scalecalc.h"

#include <QtTest>

#include <functional>
#include <vector>

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void everyModeReachesTheCopy_data();
    void everyModeReachesTheCopy();

private:
    struct Member {
        const char* name;
        double value; // distinct from every other row's
        std::function<void(MainWindow&, double)> set;
        std::function<double(const CalculationModes&)> copied;
    };
    static std::vector<Member> members();
};

std::vector<TestMainWindow::Member> TestMainWindow::members()
{
    using W = MainWindow&;
    using M = const CalculationModes&;
    // invertorder 7: the copy must not fold it to one of the two values the
    // calculation tests for.
    return {
        {"ref", 2, [](W w, double v) { w.ref = int(v); }, [](M m) { return double(m.ref); }},
        {"change", 10001, [](W w, double v) { w.change = int(v); }, [](M m) { return double(m.change); }},
        {"varia", 123.25, [](W, double v) { varia = v; }, [](M m) { return m.varia; }},
        {"vII", 450000000.5, [](W w, double v) { w.vII = v; }, [](M m) { return m.vII; }},
        {"axe", 3, [](W w, double v) { w.axe = int(v); }, [](M m) { return double(m.axe); }},
        {"status1", 35, [](W w, double v) { w.status1 = int(v); }, [](M m) { return double(m.status[0]); }},
        {"status2", 47, [](W w, double v) { w.status2 = int(v); }, [](M m) { return double(m.status[1]); }},
        {"status3", 63, [](W w, double v) { w.status3 = int(v); }, [](M m) { return double(m.status[2]); }},
        {"status4", 79, [](W w, double v) { w.status4 = int(v); }, [](M m) { return double(m.status[3]); }},
        {"status5", 185, [](W w, double v) { w.status5 = int(v); }, [](M m) { return double(m.status[4]); }},
        {"invertorder", 7, [](W w, double v) { w.invertorder = int(v); }, [](M m) { return double(m.invertorder); }},
        {"spin1coil", 11, [](W w, double v) { w.spin1coil = int(v); }, [](M m) { return double(m.spin1coil); }},
        {"spin1coil2", 1000, [](W w, double v) { w.spin1coil2 = int(v); }, [](M m) { return double(m.spin1coil2); }},
        {"coildeg", 54.75, [](W, double v) { coildeg = v; }, [](M m) { return m.coildeg; }},
        {"boltz1", 13, [](W w, double v) { w.boltz1 = int(v); }, [](M m) { return double(m.boltz1); }},
        {"boltz2", 10000, [](W w, double v) { w.boltz2 = int(v); }, [](M m) { return double(m.boltz2); }},
        {"scalecalc", 17, [](W w, double v) { w.scalecalc = int(v); }, [](M m) { return double(m.scalecalc); }},
        {"scalecalc2", 10002, [](W w, double v) { w.scalecalc2 = int(v); }, [](M m) { return double(m.scalecalc2); }},
        {"scalecalcspec", 2.5, [](W, double v) { scalecalcspec = v; }, [](M m) { return m.scalecalcspec; }},
    };
}

void TestMainWindow::cleanup()
{
    varia = coildeg = scalecalcspec = 0.0;
}

void TestMainWindow::everyModeReachesTheCopy_data()
{
    QTest::addColumn<int>("row");
    const std::vector<Member> table = members();
    for (int i = 0; i < int(table.size()); ++i) QTest::newRow(table[i].name) << i;
}

void TestMainWindow::everyModeReachesTheCopy()
{
    QFETCH(int, row);
    const std::vector<Member> table = members();
    QCOMPARE(int(table.size()), 19);
    // All members set at once, each to its own value, so that a member copied
    // into the wrong field shows as well as one left out.
    MainWindow window;
    for (const Member& m : table) m.set(window, m.value);
    const CalculationModes copy = window.calculationModes();
    QCOMPARE(table[row].copied(copy), table[row].value);
}

QTEST_MAIN(TestMainWindow)
#include "tst_calculation_modes.moc"
