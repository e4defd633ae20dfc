// A sheet blocks input to its parent window until it closes. Clicks go
// through the window system here, where Qt applies modality.
#define QTEST_QPA_MOUSE_HANDLING
#include "Application.h"
#include "Controls.h"
#include "Window.h"

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Without a window manager (as under the offscreen platform) a sheet draws
// its own frame: a dark border at its edge and a shadow along its bottom
// and right edges, darker than the sheet itself.
TEST(Sheet, DrawsItsOwnBorderAndShadowWhenTheParentHasNoSystemFrame)
{
    auto* parent = new Window(400, 300);
    parent->Show();
    auto* sheet = new Window(200, 80, Window::Frame::Sheet);
    EXPECT_FALSE(sheet->SheetFrame());
    sheet->ShowModalWithin(*parent);
    EXPECT_TRUE(sheet->SheetFrame());

    const QImage image = sheet->Widget()->grab().toImage();
    const QColor inside = image.pixelColor(image.width() / 2, image.height() / 2);
    auto darker = [&](int x, int y) { return image.pixelColor(x, y).lightness() < inside.lightness() - 40; };
    EXPECT_TRUE(darker(0, image.height() / 2)) << "no border on the left edge";
    EXPECT_TRUE(darker(image.width() / 2, 0)) << "no border on the top edge";
    EXPECT_TRUE(darker(image.width() / 2, image.height() - 2)) << "no shadow along the bottom";
    EXPECT_TRUE(darker(image.width() - 2, image.height() / 2)) << "no shadow along the right";

    sheet->Close();
    parent->Close();
    Application::DoEvents();
}

TEST(Sheet, BlocksItsParentUntilItClosesAndReturnsAtOnce)
{
    auto* parent = new Window(400, 300);
    auto* parentButton = new PushButton(parent, QStringLiteral("parentButton"), 20, 20, 100, 20, QStringLiteral("Continue"));
    int parentClicks = 0;
    parentButton->Action = [&] { ++parentClicks; };
    parent->Show();
    QTest::mouseClick(parentButton->Widget(), Qt::LeftButton);
    ASSERT_EQ(parentClicks, 1);

    auto* sheet = new Window(200, 80, Window::Frame::Sheet);
    auto* ok = new PushButton(sheet, QStringLiteral("ok"), 100, 50, 80, 20, QStringLiteral("OK"));
    ok->Action = [sheet] { sheet->Close(); };
    sheet->ShowModalWithin(*parent);   // returns at once
    QPointer<QMainWindow> sheetWidget = sheet->Widget();
    EXPECT_TRUE(sheetWidget->isVisible());

    QTest::mouseClick(parentButton->Widget(), Qt::LeftButton);
    EXPECT_EQ(parentClicks, 1);

    QTest::mouseClick(ok->Widget(), Qt::LeftButton);
    Application::DoEvents();
    EXPECT_TRUE(sheetWidget.isNull());   // closed and destroyed
    QTest::mouseClick(parentButton->Widget(), Qt::LeftButton);
    EXPECT_EQ(parentClicks, 2);

    parent->Close();
    Application::DoEvents();
}

} // namespace
