#define QTEST_QPA_MOUSE_HANDLING // pointer events take the window system's road, grabs included
#include <QSignalSpy>
#include <QTest>

#include "render/raster_surface.h"
#include "ui/picture_surface.h"

namespace rivuly {
namespace {

constexpr double kUnits = 95.05102;
constexpr int kClient = 621;

QImage Checkerboard() {
    QImage picture(700, 700, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(20, 40, 200) : qRgb(230, 220, 10));
        }
    }
    return picture;
}

// What the widget shows in its client area.
QImage Shown(PictureSurface& surface) {
    return surface.grab(surface.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

class PictureSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        surface_ = std::make_unique<PictureSurface>(Checkerboard());
        surface_->setGeometry(40, 40, 625, 625);
        surface_->show();
        QVERIFY(QTest::qWaitForWindowExposed(surface_.get()));
    }
    void cleanup() { surface_.reset(); }

    void clientAreaInsideSunkenBorder() {
        QCOMPARE(surface_->frameShape(), QFrame::Panel);
        QCOMPARE(surface_->frameShadow(), QFrame::Sunken);
        QCOMPARE(surface_->frameWidth(), 2);
        QCOMPARE(surface_->contentsRect(), QRect(2, 2, kClient, kClient));
        QCOMPARE(surface_->Image().size(), QSize(kClient, kClient));
        QCOMPARE(surface_->cursor().shape(), Qt::CrossCursor);
    }

    // The widget shows the persistent image as it stands: the picture's
    // top-left corner at first, and whatever was drawn since, again after
    // being hidden and shown.
    void showsThePersistentImage() {
        QCOMPARE(Shown(*surface_), Checkerboard().copy(0, 0, kClient, kClient));

        RasterSurface& raster = surface_->Surface();
        const DeviceContext dc = raster.GetDeviceContext();
        raster.SetPenColor(0x000000FF); // red
        raster.SetPenWidth(5);
        raster.MoveTo(dc, 100, 200);
        raster.LineTo(dc, 400, 200);
        surface_->update();
        QCOMPARE(Shown(*surface_), surface_->Image());
        QCOMPARE(Shown(*surface_).pixel(250, 200), qRgb(255, 0, 0));

        surface_->hide();
        surface_->show();
        QVERIFY(QTest::qWaitForWindowExposed(surface_.get()));
        QCOMPARE(Shown(*surface_).pixel(250, 200), qRgb(255, 0, 0));
    }

    void paleGreenWithoutPicture() {
        PictureSurface plain{QImage()};
        plain.resize(625, 625);
        const QImage shown = Shown(plain);
        QCOMPARE(shown.pixel(0, 0), qRgb(192, 255, 192));
        QCOMPARE(shown.pixel(620, 620), qRgb(192, 255, 192));
    }

    // Column c of the client area reports c * 95.05102 / 621, and so does
    // row c; the border and beyond lie outside 0 to 95.05102.
    void pointerScale_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("first column") << 0;
        QTest::newRow("middle") << 310;
        QTest::newRow("last column") << 620;
        QTest::newRow("left border") << -1;
        QTest::newRow("right border") << 621;
        QTest::newRow("far outside") << -300;
        QTest::newRow("far beyond") << 900;
    }

    void pointerScale() {
        QFETCH(int, column);
        const float expected = static_cast<float>(column * kUnits / kClient);
        const QPoint pixel(2 + column, 2 + column);
        QCOMPARE(surface_->ToSurfaceUnits(pixel), QPointF(column * kUnits / kClient, column * kUnits / kClient));
        // A point anywhere within the pixel reports the same.
        QCOMPARE(surface_->ToSurfaceUnits(QPointF(pixel) + QPointF(0.75, 0.25)).x(), column * kUnits / kClient);

        QSignalSpy moves(surface_.get(), &PictureSurface::MouseMove);
        if (column < 0 || column > 620) QTest::mousePress(surface_.get(), Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(surface_.get(), pixel);
        QVERIFY(!moves.isEmpty());
        QCOMPARE(moves.last().at(0).toFloat(), expected);
        QCOMPARE(moves.last().at(1).toFloat(), expected);
        if (column < 0 || column > 620) QTest::mouseRelease(surface_.get(), Qt::LeftButton, {}, pixel);
    }

    void scaleLandmarks() {
        QCOMPARE(surface_->ToSurfaceUnits(QPoint(2, 2)), QPointF(0, 0));
        QVERIFY(surface_->ToSurfaceUnits(QPoint(2 + 310, 0)).x() < kUnits / 2);
        QVERIFY(surface_->ToSurfaceUnits(QPoint(2 + 311, 0)).x() > kUnits / 2);
        const double last = surface_->ToSurfaceUnits(QPoint(2 + 620, 2 + 620)).x();
        QVERIFY(last < 95.0 && last > 94.8);
    }

    // From a press until the release the surface keeps the pointer: moves
    // and the release outside it still come to it.
    void keepsThePointerUntilRelease() {
        QSignalSpy downs(surface_.get(), &PictureSurface::MouseDown);
        QSignalSpy moves(surface_.get(), &PictureSurface::MouseMove);
        QSignalSpy ups(surface_.get(), &PictureSurface::MouseUp);
        QTest::mousePress(surface_.get(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(surface_.get(), QPoint(-150, 900));
        QTest::mouseRelease(surface_.get(), Qt::LeftButton, {}, QPoint(-200, 950));
        QCOMPARE(downs.count(), 1);
        QCOMPARE(ups.count(), 1);
        QVERIFY(moves.count() >= 2);
        const QList<QVariant> outside = moves.at(moves.count() - 1);
        QVERIFY(outside.at(0).toFloat() < 0);
        QVERIFY(outside.at(1).toFloat() > kUnits);
    }

private:
    std::unique_ptr<PictureSurface> surface_;
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::PictureSurfaceTest)
#include "picture_surface_test.moc"
