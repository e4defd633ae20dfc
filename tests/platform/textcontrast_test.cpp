// Dimmed captions: readable (3:1) on the backgrounds they are drawn on, and
// still dimmed; the grey a disabled control really gets.
#include "Controls.h"
#include "TextContrast.h"
#include "Window.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Checks ContrastRatio on known colour pairs, that DimmedTextColor gives each page background a
// grey that reads at kDimmedContrast yet is no darker than needed and never black, and that a
// disabled label and check box inside a filled Rectangle get palette colours meeting that ratio on
// the fill while active text stays black.
TEST(TextContrast, RatiosOfKnownPairs)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    // Swapping the arguments gives the same 21, so the order of text and background does not
    // matter.
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Neighbouring greys differ by under 1.1, so one shade's step moves the ratio only a little.
    EXPECT_LT(ContrastRatio(QColor(0xBE, 0xBE, 0xBE), QColor(0xBF, 0xBF, 0xBF)), 1.1);
}

struct Background { const char* what; QColor color; };

class DimmedOn : public ::testing::TestWithParam<Background> {};

TEST_P(DimmedOn, ReadsAtThreeToOneAndNoDarkerThanNeeded)
{
    const QColor background = GetParam().color;
    const QColor dimmed = DimmedTextColor(background);
    EXPECT_GE(ContrastRatio(dimmed, background), kDimmedContrast);
    // One shade lighter (on a light page) would not read well enough: the
    // caption stays as dim as it can.
    const int g = dimmed.red();
    // The grey level is read from red(), taking the dimmed colour as a neutral grey; from 0xBE up
    // the lighter probe is skipped.
    if (g < 0xBE) {
        const QColor lighter(g + 1, g + 1, g + 1);
        EXPECT_LT(ContrastRatio(lighter, background), kDimmedContrast);
    }
    EXPECT_NE(dimmed, QColor(Qt::black)) << "dimmed must not look enabled";
}

INSTANTIATE_TEST_SUITE_P(Pages, DimmedOn, ::testing::Values(
    Background{"install pages", QColor(0xBF, 0xBF, 0xBF)},
    Background{"program pages", QColor(0xAA, 0xAA, 0xAA)},
    Background{"window", QColor(0xEF, 0xEF, 0xEF)},
    Background{"white", QColor(Qt::white)}),
    [](const auto& info) {
        // Spaces become underscores because test names may not contain them.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(TextContrast, ADisabledCaptionInARectangleReadsOnItsFill)
{
    Window window(300, 200);
    auto* rect = new Rectangle(&window, QStringLiteral("rect"), 0, 0, 300, 200);
    rect->SetFillColor(QColor(0xBF, 0xBF, 0xBF));
    auto* label = new StaticText(rect, QStringLiteral("label"), 10, 10, 100, 20);
    auto* check = new CheckBox(rect, QStringLiteral("check"), 10, 40, 100, 20, QStringLiteral("Box"));
    label->SetText(QStringLiteral("Caption"));
    for (Control* control : {static_cast<Control*>(label), static_cast<Control*>(check)}) {
        control->SetEnabled(false);
        // The palette is read from the control's widget, the colours the toolkit actually draws a
        // disabled control with.
        const QPalette palette = control->Widget()->palette();
        // All three text roles are checked, so whichever role a control draws its caption with
        // meets the ratio.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            EXPECT_GE(ContrastRatio(palette.color(QPalette::Disabled, role), rect->FillColor()), kDimmedContrast)
                << control->Name().toStdString() << " role " << int(role);
        // Disabling must leave the active text colour black.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    }
}

} // namespace
