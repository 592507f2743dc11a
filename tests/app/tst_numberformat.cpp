// Numbers written into fields keep the decimal point under a comma locale and
// read back as the same float, whatever the locale.
#include "number_text.h"
#include "numberformat.h"

#include <QtTest>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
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
    void valuesBeyondTheFloatRange();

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
    QTest::newRow("a million and some") << 9.0 * 123456.0 << "1111104";
    QTest::newRow("exponent below 1e-4") << 0.00001234 << "1.234e-05";
    QTest::newRow("1e-4 stays plain") << 0.0001 << "0.0001";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("integer") << 400000.0 << "400000";
    QTest::newRow("zero") << 0.0 << "0";
    // What the import writes: its values as far as the fields hold them.
    QTest::newRow("SF 400.13 as a float") << double(400.13f) << "400.13";
    QTest::newRow("centre below 8 MHz") << 0.5000123 << "0.5000123";
    QTest::newRow("width of seven digits") << 1234567.0 << "1234567";
    // The largest float, and a double beyond it that still rounds to it.
    QTest::newRow("largest float") << double(FLT_MAX) << "3.4028235e+38";
    QTest::newRow("rounds to the largest float") << 3.4028235e38 << "3.4028235e+38";
    QTest::newRow("negative, rounds to it") << -3.40282356e38 << "-3.4028235e+38";
}

void TestNumberFormat::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::formatFloat(value), text);
    // The field reads back the float nearest the value, bit for bit, as the
    // program reads its fields.
    const std::optional<float> back = parseFloatText(::formatFloat(value).toStdString());
    QVERIFY(back);
    const float expected = static_cast<float>(value);
    QVERIFY(std::memcmp(&*back, &expected, sizeof expected) == 0);
}

void TestNumberFormat::valuesBeyondTheFloatRange()
{
    // No float holds them: as "%g" writes them.
    QCOMPARE(::formatFloat(DBL_MAX), QStringLiteral("1.79769e+308"));
    QCOMPARE(::formatFloat(-1e39), QStringLiteral("-1e+39"));
}

QTEST_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
