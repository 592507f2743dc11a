// Numbers written into fields keep the decimal point under a comma locale and
// read back with QString::toFloat, which reads the C locale.
#include "numberformat.h"

#include <QtTest>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks formatFloat and formatF while the C library itself writes decimal commas. init switches
// the process to de_DE.UTF-8 before a test runs and cleanup puts the earlier locale back. The
// data-driven tests compare the exact text and then parse it again. cFormat is the control: it
// goes straight to snprintf, so its "100,5" proves that the comma locale is really in force.
std::string cFormat(const char* spec, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, spec, value);
    return buffer;
}

}  // namespace

class TestNumberFormat : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formatFloat_data();
    void formatFloat();
    void formatF_data();
    void formatF();
    void hugeValuesAreWrittenInFull();

private:
    // Holds a copy of the locale name, because a later setlocale call may overwrite the storage
    // behind the pointer that init gets.
    QByteArray previous;
};

void TestNumberFormat::init()
{
    previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        QSKIP("the comma locale de_DE.UTF-8 is not installed here (scripts/setup.sh generates it where it can)");
    // The C library itself now writes a decimal comma: the case to guard against.
    QCOMPARE(cFormat("%g", 100.5), std::string("100,5"));
}

void TestNumberFormat::cleanup()
{
    std::setlocale(LC_ALL, previous.constData());
}

void TestNumberFormat::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << 100.5 << "100.5";
    QTest::newRow("float 0.4 widened") << double(0.4f) << "0.4";
    QTest::newRow("overtone 3 x 100.1") << 3.0 * double(100.1f) << "300.3";
    QTest::newRow("seven digits") << 123.4567 << "123.4567";
    QTest::newRow("centre the import writes") << 100.0005 << "100.0005";
    QTest::newRow("eight digits") << 104.26163 << "104.26163";
    QTest::newRow("nine digits") << 100.002106 << "100.002106";
    QTest::newRow("exponent from 1e6") << 1e7 << "1e+07";
    // Six digits would give 1.1111e+06, which reads back as 1111100 and not 1111104. The seventh
    // digit is needed, and with it the plain form.
    QTest::newRow("a million and some") << 9.0 * 123456.0 << "1111104";
    QTest::newRow("exponent below 1e-4") << 0.00001234 << "1.234e-05";
    QTest::newRow("1e-4 stays plain") << 0.0001 << "0.0001";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("integer") << 400000.0 << "400000";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestNumberFormat::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::formatFloat(value), text);
    // The field reads back the float nearest the value, bit for bit.
    bool ok = false;
    const float back = ::formatFloat(value).toFloat(&ok);
    QVERIFY(ok);
    const float expected = static_cast<float>(value);
    // Compares bytes because == treats -0 and 0 as equal and would let the "negative zero" row
    // lose its sign.
    QVERIFY(std::memcmp(&back, &expected, sizeof back) == 0);
}

void TestNumberFormat::formatF_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("width") << 400000.0 << "400000.000000";
    QTest::newRow("centre in MHz") << 100.0123456 << "100.012346";
    QTest::newRow("negative") << -1.5 << "-1.500000";
    QTest::newRow("small") << 0.0000004 << "0.000000";
}

void TestNumberFormat::formatF()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::formatF(value), text);
    bool ok = false;
    // Compared with the parsed text and not with value: six decimals drop the rest, as 0.0000004
    // becomes 0.000000.
    QCOMPARE(::formatF(value).toDouble(&ok), text.toDouble());
    QVERIFY(ok);
}

void TestNumberFormat::hugeValuesAreWrittenInFull()
{
    // "%f" of the largest double has 309 digits before the point.
    const QString text = ::formatF(-DBL_MAX);
    // One sign, 309 digits, then the point with six decimals: 316 characters, far more than a
    // small fixed buffer such as the one in cFormat holds.
    QCOMPARE(text.size(), 1 + 309 + 7);
    QVERIFY(text.startsWith(QStringLiteral("-17976931348623157")));
    QVERIFY(text.endsWith(QStringLiteral(".000000")));
    QCOMPARE(::formatFloat(DBL_MAX), QStringLiteral("1.79769e+308"));
}

QTEST_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
