#define QTEST_QPA_MOUSE_HANDLING // pointer events take the window system's road, grabs included
#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include "render/qt/raster_surface.h"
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

// What the window system was last handed for the client area.
QImage OnScreen(PictureSurface& surface) {
    return surface.screen()
        ->grabWindow(surface.winId(), 2, 2, kClient, kClient)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The regions of the paint events that reach a widget.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Painted() const { return painted_; }
    void Forget() { painted_ = QRegion(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion painted_;
};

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
    }

    // The widget shows the frame handed over last: the picture's top-left
    // corner at first, and what was drawn since once it is handed over,
    // again after being hidden and shown.
    void showsTheFrameHandedOver() {
        QCOMPARE(Shown(*surface_), Checkerboard().copy(0, 0, kClient, kClient));

        RasterSurface& raster = surface_->Surface();
        const DeviceContext dc = raster.GetDeviceContext();
        raster.SetPenColor(0x000000FF); // red
        raster.SetPenWidth(5);
        raster.MoveTo(dc, 100, 200);
        raster.LineTo(dc, 400, 200);
        surface_->update();
        QCOMPARE(Shown(*surface_), Checkerboard().copy(0, 0, kClient, kClient));
        surface_->ShowChanges();
        QCOMPARE(Shown(*surface_), surface_->Image());
        QCOMPARE(Shown(*surface_).pixel(250, 200), qRgb(255, 0, 0));

        surface_->hide();
        surface_->show();
        QVERIFY(QTest::qWaitForWindowExposed(surface_.get()));
        QCOMPARE(Shown(*surface_).pixel(250, 200), qRgb(255, 0, 0));
    }

    // A frame handed over keeps its pixels while the next is cleared and
    // drawn, at any size of frame: the surface draws on pixels of its own,
    // and the next hand-over shows all of the new frame.
    void theNextFrameIsDrawnApart_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("drawn as the lines come") << 3;
        QTest::newRow("kept and drawn on the workers") << 6000;
    }

    void theNextFrameIsDrawnApart() {
        QFETCH(int, lines);
        RasterSurface& raster = surface_->Surface();
        const DeviceContext dc = raster.GetDeviceContext();
        const auto frame = [&](std::uint32_t colour, int shift) {
            raster.Clear();
            raster.SetPenColor(colour);
            raster.SetPenWidth(3);
            for (int i = 0; i < lines; ++i) {
                raster.MoveTo(dc, (i * 7 + shift) % kClient, (i * 13) % kClient);
                raster.LineTo(dc, (i * 7 + shift + 40) % kClient, (i * 13 + 25) % kClient);
            }
            raster.Finish();
        };
        frame(0x000000ff, 0);
        surface_->ShowChanges();
        const QImage first = surface_->Image().copy();
        const uchar* firstPixels = surface_->Image().constBits();
        frame(0x00ff0000, 300);
        QCOMPARE(surface_->Image(), first);
        QCOMPARE(surface_->Image().constBits(), firstPixels);
        QCOMPARE(Shown(*surface_), first);
        surface_->ShowChanges();
        QVERIFY(surface_->Image() != first);
        QTRY_COMPARE(OnScreen(*surface_), surface_->Image());
    }

    // Frame after frame the window repaints only what the frame changed,
    // and what it shows is the image: the lines of the frame before are
    // gone, and nothing is left after a bare clear.
    void showsEachFrameByItsChanges() {
        RasterSurface& raster = surface_->Surface();
        const DeviceContext dc = raster.GetDeviceContext();
        const auto line = [&](int width, QPoint from, QPoint to) {
            raster.SetPenWidth(width);
            raster.MoveTo(dc, from.x(), from.y());
            raster.LineTo(dc, to.x(), to.y());
        };
        const QRect client(2, 2, kClient, kClient);
        PaintRegions paints(surface_.get());
        surface_->ShowChanges(); // all of it, the first time
        QTRY_VERIFY((QRegion(client) - paints.Painted()).isEmpty());
        QCOMPARE(OnScreen(*surface_), surface_->Image());

        const std::vector<std::function<void()>> frames = {
            [&] {
                raster.SetPenColor(0x000000ff);
                line(9, {100, 200}, {104, 203});
                line(1, {600, 10}, {610, 600});
            },
            [&] {
                raster.SetPenColor(0x0000ff00);
                line(5, {0, 0}, {3, 2});
                line(3, {620, 620}, {618, 617});
            },
            [] {},
            [&] {
                raster.SetPenColor(0x00ff0000);
                line(2, {300, 300}, {305, 301});
            },
        };
        for (std::size_t i = 0; i < frames.size(); ++i) {
            raster.Clear();
            frames[i]();
            paints.Forget();
            surface_->ShowChanges();
            QTRY_COMPARE(OnScreen(*surface_), surface_->Image());
            QVERIFY2(!paints.Painted().isEmpty(), qPrintable(QString("frame %1").arg(i)));
            QVERIFY2(!(QRegion(client) - paints.Painted()).isEmpty(), qPrintable(QString("frame %1").arg(i)));
        }
        // A clear after the last frame leaves the picture alone on screen.
        raster.Clear();
        surface_->ShowChanges();
        QTRY_COMPARE(OnScreen(*surface_), Checkerboard().copy(0, 0, kClient, kClient));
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

    // Only the client area sends pointer events and shows the crosshair:
    // the 2 px border is no part of it. A press in the client area holds the
    // pointer, and the border and beyond report too until the release.
    void borderSendsNothing_data() {
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("cursor"); // Qt::CursorShape at the end

        const auto moves = [](std::initializer_list<QPoint> points) {
            QTestEventList events;
            for (QPoint p : points) events.addMouseMove(p);
            return events;
        };
        const auto click = [](QPoint at) {
            QTestEventList events;
            events.addMouseMove(at);
            events.addMousePress(Qt::LeftButton, {}, at);
            events.addMouseRelease(Qt::LeftButton, {}, at);
            return events;
        };
        QTest::newRow("moves over the left border") << moves({{0, 300}, {1, 300}}) << 0 << 0 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("moves over the right border")
            << moves({{623, 300}, {624, 300}}) << 0 << 0 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("moves over the top and bottom borders")
            << moves({{300, 0}, {300, 1}, {300, 623}, {300, 624}}) << 0 << 0 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("first and last client pixels")
            << moves({{2, 2}, {622, 622}}) << 0 << 2 << 0 << int(Qt::CrossCursor);
        QTest::newRow("into the client and out onto the border")
            << moves({{300, 300}, {624, 300}}) << 0 << 1 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("click on the right border at x 624") << click({624, 300}) << 0 << 0 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("click on the top-left corner") << click({1, 1}) << 0 << 0 << 0 << int(Qt::ArrowCursor);
        QTest::newRow("click on the last client pixel") << click({622, 622}) << 1 << 1 << 1 << int(Qt::CrossCursor);

        QTestEventList dragOut = moves({{300, 300}});
        dragOut.addMousePress(Qt::LeftButton, {}, {300, 300});
        dragOut.addMouseMove({623, 300});
        QTest::newRow("press in the client, drag onto the border") << dragOut << 1 << 2 << 0 << int(Qt::CrossCursor);
        QTestEventList releaseOut = dragOut;
        releaseOut.addMouseRelease(Qt::LeftButton, {}, {623, 300});
        QTest::newRow("and release on the border") << releaseOut << 1 << 2 << 1 << int(Qt::ArrowCursor);

        QTestEventList dragIn = moves({{0, 300}});
        dragIn.addMousePress(Qt::LeftButton, {}, {0, 300});
        dragIn.addMouseMove({100, 300});
        dragIn.addMouseMove({1, 300});
        dragIn.addMouseRelease(Qt::LeftButton, {}, {1, 300});
        QTest::newRow("press on the border, drag in and back") << dragIn << 0 << 1 << 0 << int(Qt::ArrowCursor);
    }

    void borderSendsNothing() {
        QFETCH(QTestEventList, events);
        QFETCH(int, downs);
        QFETCH(int, moves);
        QFETCH(int, ups);
        QFETCH(int, cursor);
        QSignalSpy downSpy(surface_.get(), &PictureSurface::MouseDown);
        QSignalSpy moveSpy(surface_.get(), &PictureSurface::MouseMove);
        QSignalSpy upSpy(surface_.get(), &PictureSurface::MouseUp);
        events.simulate(surface_.get());
        QCOMPARE(downSpy.count(), downs);
        QCOMPARE(moveSpy.count(), moves);
        QCOMPARE(upSpy.count(), ups);
        QCOMPARE(surface_->cursor().shape(), Qt::CursorShape(cursor));
        for (const QList<QVariant>& move : moveSpy) {
            // Reported moves outside the client area come only while held.
            const float x = move.at(0).toFloat();
            QVERIFY(downs > 0 || (x >= 0 && x < kUnits));
        }
    }

    // With the keyboard focus the border's outer line shows the highlight
    // colour; the client area and the border's inner line stay as they were.
    void focusFrameOnTheBorder() {
        surface_->setFocusPolicy(Qt::StrongFocus);
        QApplication::setActiveWindow(surface_.get());
        QVERIFY(QTest::qWaitForWindowActive(surface_.get()));
        surface_->clearFocus();
        QTRY_VERIFY(!surface_->hasFocus());
        const QImage unfocused = surface_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        surface_->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(surface_->hasFocus());
        const QImage focused = surface_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(focused.size(), QSize(625, 625));

        QCOMPARE(focused.copy(surface_->contentsRect()), unfocused.copy(surface_->contentsRect()));
        const QRgb highlight = surface_->palette().color(QPalette::Highlight).rgb();
        int unfocusedHighlights = 0;
        for (int i = 0; i < 625; ++i) {
            for (QPoint outer : {QPoint(i, 0), QPoint(i, 624), QPoint(0, i), QPoint(624, i)}) {
                QCOMPARE(focused.pixel(outer), highlight);
                unfocusedHighlights += unfocused.pixel(outer) == highlight;
            }
            if (i >= 1 && i <= 623) {
                for (QPoint inner : {QPoint(i, 1), QPoint(i, 623), QPoint(1, i), QPoint(623, i)})
                    QCOMPARE(focused.pixel(inner), unfocused.pixel(inner));
            }
        }
        QCOMPARE(unfocusedHighlights, 0);
    }

private:
    std::unique_ptr<PictureSurface> surface_;
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::PictureSurfaceTest)
#include "picture_surface_test.moc"
