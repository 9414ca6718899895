// The tooltips: wrapped within about 400 px and placed beside what they
// explain, in both languages. Run on a wide offscreen screen (1600 x 1000),
// so that a tip has room to the right of the window or, with the window
// moved to the screen's right edge, to the left of its controls.
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "ui/application.h"
#include "ui/form1.h"
#include "ui/tips.h"

namespace rivuly {
namespace {

constexpr int kWidestTip = 400;

// The ring of wall toggles, in the window.
const QRect kRing(628, 252, 85, 51);

QWidget* ShownTip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible()) return window;
    }
    return nullptr;
}

class TipsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QToolTip::hideText();
        QTRY_VERIFY(!ShownTip());
        UseLanguageOf(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void wrap_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("fits on one line") << "Верхняя стенка" << 380 << 1;
        QTest::newRow("empty") << "" << 380 << 0;
        QTest::newRow("a word wider than the line keeps a line of its own")
            << "а " + QString(60, QChar(0x0448)) + " б" << 100 << 3;
        QTest::newRow("Russian, narrow")
            << "Верхняя стенка. Нажата: юркуны отскакивают от неё обратно. Отжата: проходят насквозь." << 120 << 0;
        QTest::newRow("English, wide")
            << "Top wall. Pressed in: swimmers bounce back off it. Raised: they pass through and come in at the "
               "bottom edge." << 380 << 0;
    }

    // Lines within the width, as few as the greedy fill gives, and the
    // text itself when they are joined again.
    void wrap() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, lines);
        const QFontMetrics metrics(QToolTip::font());
        const QString wrapped = WrapTip(text, metrics, width);
        QCOMPARE(QString(wrapped).replace('\n', ' '), text);
        const QStringList broken = wrapped.split('\n', Qt::SkipEmptyParts);
        if (lines > 0) QCOMPARE(broken.size(), lines);
        QVERIFY(broken.size() > 0 || text.isEmpty());
        for (qsizetype i = 0; i < broken.size(); ++i) {
            const QString& line = broken[i];
            QVERIFY2(metrics.horizontalAdvance(line) <= width || !line.contains(' '), qPrintable(line));
            // The next line's first word did not fit on this one.
            if (i + 1 < broken.size()) {
                const QString more = line + ' ' + broken[i + 1].section(' ', 0, 0);
                QVERIFY2(metrics.horizontalAdvance(more) > width, qPrintable(more));
            }
        }
    }

    void place_data() {
        QTest::addColumn<QRect>("explained");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        // On a screen of 1000 x 800.
        QTest::newRow("right, level with the top") << QRect(500, 100, 85, 21) << QSize(300, 40) << QPoint(589, 100);
        QTest::newRow("right, up to the screen's edge") << QRect(500, 100, 85, 21) << QSize(411, 40) << QPoint(589, 100);
        QTest::newRow("left, where the right has no room") << QRect(500, 100, 85, 21) << QSize(412, 40) << QPoint(84, 100);
        QTest::newRow("left, up to the screen's edge") << QRect(500, 100, 85, 21) << QSize(496, 40) << QPoint(0, 100);
        QTest::newRow("below, where neither side has room")
            << QRect(500, 100, 85, 21) << QSize(497, 40) << QPoint(88, 125);
        QTest::newRow("below, held on the screen") << QRect(0, 100, 85, 21) << QSize(990, 40) << QPoint(0, 125);
        QTest::newRow("above, where below has no room")
            << QRect(500, 740, 85, 21) << QSize(497, 40) << QPoint(88, 696);
        QTest::newRow("held up from the screen's bottom") << QRect(500, 780, 85, 15) << QSize(300, 60) << QPoint(589, 740);
        QTest::newRow("no room anywhere: below, held on the screen")
            << QRect(0, 0, 1000, 780) << QSize(400, 300) << QPoint(600, 500);
    }

    void place() {
        QFETCH(QRect, explained);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        const QRect screen(0, 0, 1000, 800);
        QCOMPARE(PlaceTip(explained, size, screen), at);
        const QRect tip(at, size);
        QVERIFY(screen.contains(tip) || !screen.contains(QRect(QPoint(), size)));
        if (at.y() >= 0 && size.height() < screen.height() - explained.height() - 2 * kTipGap) {
            QVERIFY(!tip.intersects(explained));
        }
    }

    void textWidth_data() {
        QTest::addColumn<int>("right"); // the explained area's right edge
        QTest::addColumn<int>("width");
        // A screen 1000 wide and a frame of 10 px: the room is 1000 - right - 4 - 10.
        QTest::newRow("room for the widest") << 606 << 380;
        QTest::newRow("narrower") << 700 << 286;
        QTest::newRow("the narrowest") << 786 << 200;
        QTest::newRow("too narrow: the widest, for the other side") << 787 << 380;
    }

    void textWidth() {
        QFETCH(int, right);
        QFETCH(int, width);
        QCOMPARE(TipTextWidth(QRect(QPoint(right - 84, 80), QPoint(right - 1, 100)), QRect(0, 0, 1000, 800), 10), width);
    }

    // Every control's tooltip, hovered, in both languages, with the window
    // at the screen's left (the tips go right of it) and at its right edge
    // (they go left of the controls, over the water): at most 400 px wide,
    // in lines, the control's whole tip, never over what it explains.
    void shown_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("atRightEdge");
        QTest::addColumn<QString>("name");
        for (bool english : {false, true}) {
            for (bool atRightEdge : {false, true}) {
                for (const char* name : {"Command1", "Label1", "txt", "Label2", "txt2", "B1", "B2", "BB(1)", "BB(2)",
                                         "BB(3)", "BB(4)", "Label3"}) {
                    QTest::addRow("%s, window %s, %s", english ? "English" : "Russian",
                                  atRightEdge ? "at the right edge" : "at the left", name)
                        << english << atRightEdge << name;
                }
            }
        }
    }

    void shown() {
        QFETCH(bool, english);
        QFETCH(bool, atRightEdge);
        QFETCH(QString, name);
        QCOMPARE(UseLanguageOf(english ? QLocale(QLocale::English) : QLocale(QLocale::Russian)), english);
        Form1 form;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen.width(), 1600);
        form.move(atRightEdge ? screen.width() - form.frameGeometry().width() : 0, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* control = form.findChild<QWidget*>(name);
        const QPoint middle = control->rect().center();
        QHelpEvent hover(QEvent::ToolTip, middle, control->mapToGlobal(middle));
        QApplication::sendEvent(control, &hover);
        QTRY_VERIFY(ShownTip());
        const QWidget* tip = ShownTip();

        QCOMPARE(QToolTip::text().replace('\n', ' '), control->toolTip());
        QVERIFY2(tip->width() <= kWidestTip, qPrintable(QString::number(tip->width())));
        if (QFontMetrics(QToolTip::font()).horizontalAdvance(control->toolTip()) > kWidestTip) {
            QVERIFY(QToolTip::text().contains('\n'));
        }
        const QRect place(tip->pos(), tip->size());
        QVERIFY(screen.contains(place));
        const bool wall = name.startsWith("BB") || name == "Label3";
        const QRect explained = wall ? kRing : control->geometry();
        const QRect explainedOnScreen(form.mapToGlobal(explained.topLeft()), explained.size());
        QVERIFY(!place.intersects(explainedOnScreen));
        // Beside the window, or left of the controls.
        const QRect window(form.mapToGlobal(QPoint()), form.size());
        if (atRightEdge) {
            QCOMPARE(place.right(), explainedOnScreen.left() - kTipGap - 1);
        } else {
            QCOMPARE(place.left(), window.right() + 1 + kTipGap);
        }
        QCOMPARE(place.top(), explainedOnScreen.top());
    }

    // The refusal that Заново shows opens beside the count field as well.
    void refusal_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Russian") << false;
        QTest::newRow("English") << true;
    }

    void refusal() {
        QFETCH(bool, english);
        UseLanguageOf(english ? QLocale(QLocale::English) : QLocale(QLocale::Russian));
        Form1 form;
        form.move(QGuiApplication::primaryScreen()->geometry().width() - form.frameGeometry().width(), 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* txt = form.findChild<QLineEdit*>("txt");
        txt->setText("1" + QString(400, '0'));
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QTRY_VERIFY(ShownTip());
        const QWidget* tip = ShownTip();
        QCOMPARE(QToolTip::text().replace('\n', ' '), txt->toolTip());
        QVERIFY(QToolTip::text().contains('\n'));
        QVERIFY(tip->width() <= kWidestTip);
        const QRect field(txt->mapToGlobal(QPoint()), txt->size());
        QVERIFY(!QRect(tip->pos(), tip->size()).intersects(field));
    }
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::TipsTest)
#include "tips_test.moc"
