#include "screen_scaling.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Each of these turns Qt's scaling on or off, or sets its factor.
const char* const kScalingChoices[] = {
    "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",   "QT_DEVICE_PIXEL_RATIO",
};

}  // namespace

ScreenScaling screenScalingFor(const std::function<bool(const char*)>& isSet)
{
    ScreenScaling scaling{true, !isSet("QT_SCALE_FACTOR_ROUNDING_POLICY")};
    for (const char* name : kScalingChoices)
        if (isSet(name)) scaling.followScreenDpi = false;
    return scaling;
}

void prepareScreenScaling()
{
    // Qt reads an empty variable as unset, and so does this choice.
    const ScreenScaling scaling = screenScalingFor([](const char* name) { return !qEnvironmentVariableIsEmpty(name); });
    if (scaling.followScreenDpi) QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Qt 5 rounds 1.5 to 2 by default, which makes a 1920 x 1080 screen too
    // small for the window.
    if (scaling.keepFractions)
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void fitToScreen(QWidget* window)
{
    const QSize available = window->screen()->availableGeometry().size();
    window->resize(window->size().boundedTo(available).expandedTo(window->minimumSizeHint()));
}
