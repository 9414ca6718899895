/*
 * Checks how Form1 looks and is set up: geometry, captions, fonts, colours, focus order and
 * tooltips. A new form is built for each test row and starts hidden; tests that need real focus,
 * window exposure or a tooltip on screen show it first and wait for it. Controls are looked up by
 * object name, so the names in the data tables must match those the form sets. Pixel tests grab a
 * widget and compare it with the photograph resource, a palette colour, or another grab of the
 * same widget.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "ui/fonts.h"
#include "ui/form1.h"
#include "ui/picture_surface.h"
#include "ui/toggle_button.h"

namespace rivuly {
namespace {

// The one caption long enough to wrap: captionLines expects three lines of it in B1's 85 px width.
const QString kPinCaption = QStringLiteral("Застопорить первого юркуна");

// RGB32 matches the format the window grabs are converted to. QImage equality also compares
// formats, so the same pixels in another format would count as different.
QImage Water() { return QImage(QStringLiteral(":/water.jpg")).convertToFormat(QImage::Format_RGB32); }

// Used by the tests that go over the whole window. A control added to the form is not covered by
// them until its name is listed here.
QStringList AllControls() {
    return {"PIC", "Command1", "Label1", "txt", "Label2", "txt2", "B1", "B2",
            "BB(1)", "BB(2)", "BB(3)", "BB(4)", "Label3"};
}

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init and cleanup around each run.
class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Clicks, focus and edited text stay with the form they were made on, so no row depends on the
    // one before.
    void init() { form_ = std::make_unique<Form1>(); }
    // Deletes the form before the next init. Otherwise make_unique would build the new form while
    // the old one was still alive, and two windows would exist at once.
    void cleanup() { form_.reset(); }

    void window() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Ривулы"));
        // 713 is the right edge of the control column, 628 + 85. The height leaves 2 px below
        // PIC's 625.
        QCOMPARE(form_->size(), QSize(713, 627));
        QVERIFY(!form_->windowIcon().isNull());
        QVERIFY(form_->windowIcon().availableSizes().contains(QSize(32, 32)));
        QVERIFY(form_->windowIcon().availableSizes().contains(QSize(16, 16)));
        // Larger sizes for docks and task switchers, each its own picture.
        for (int size : {48, 64, 128}) {
            QVERIFY2(form_->windowIcon().availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            // arg(size) fills both %1 marks, so 48 reads from icons/hicolor/48x48. Both sides are
            // converted to ARGB32, since equality depends on the format and the icons need their
            // alpha.
            QCOMPARE(form_->windowIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                     QImage(QStringLiteral(RIVULY_ASSETS_DIR "/icons/hicolor/%1x%1/apps/rivuly.png").arg(size))
                         .convertToFormat(QImage::Format_ARGB32));
        }
        // The standard resizable frame: nothing fixes the size.
        QCOMPARE(form_->minimumSize(), QSize(0, 0));
        // QWIDGETSIZE_MAX is Qt's default, so equality here means that no maximum was set.
        QCOMPARE(form_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // Bold caption size in points; any value but 0 also demands the caption family.
        QTest::addColumn<double>("points"); // 0: the window's default font, regular
        QTest::newRow("PIC") << "PIC" << QRect(0, 0, 625, 625) << "" << 0.0;
        QTest::newRow("Command1") << "Command1" << QRect(628, 4, 85, 57) << "Заново" << 12.0;
        QTest::newRow("Label1") << "Label1" << QRect(628, 64, 85, 17) << "Кол-во" << 9.75;
        QTest::newRow("txt") << "txt" << QRect(628, 80, 85, 21) << "100" << 0.0;
        QTest::newRow("Label2") << "Label2" << QRect(628, 104, 85, 17) << "Rnd" << 9.75;
        QTest::newRow("txt2") << "txt2" << QRect(628, 120, 85, 21) << "4" << 0.0;
        QTest::newRow("B1") << "B1" << QRect(628, 148, 85, 49) << kPinCaption << 8.25;
        QTest::newRow("B2") << "B2" << QRect(628, 200, 85, 37) << "3D" << 24.0;
        // The four wall toggles form a ring around Label3: top at y 252, right at x 692, bottom at
        // y 288, left at x 628.
        QTest::newRow("BB(1)") << "BB(1)" << QRect(648, 252, 45, 15) << "" << 9.75;
        QTest::newRow("BB(2)") << "BB(2)" << QRect(692, 268, 21, 20) << "" << 9.75;
        QTest::newRow("BB(3)") << "BB(3)" << QRect(648, 288, 45, 15) << "" << 9.75;
        QTest::newRow("BB(4)") << "BB(4)" << QRect(628, 268, 21, 19) << "" << 9.75;
        QTest::newRow("Label3") << "Label3" << QRect(652, 272, 33, 13) << "БЛОК" << 8.25;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(double, points);
        QWidget* control = form_->findChild<QWidget*>(name);
        // findChild gives null for an unknown name; stopping here keeps the lines below from using
        // it.
        QVERIFY(control);
        // The places in the table are window coordinates, which geometry() gives only for direct
        // children of the form.
        QCOMPARE(control->parentWidget(), form_.get());
        QCOMPARE(control->geometry(), place);
        // A widget without a text property yields an invalid variant, which reads as an empty
        // string, so one comparison serves captioned and uncaptioned controls alike.
        QCOMPARE(control->property("text").toString(), text);

        const QFont font = control->font();
        if (points == 0) {
            QCOMPARE(font.family(), QApplication::font().family());
            QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
            QCOMPARE(font.weight(), QFont::Normal);
            return;
        }
        QCOMPARE(font.pointSizeF(), points);
        QCOMPARE(font.weight(), QFont::Bold);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // QFont holds what was asked for, QFontInfo what the system found. Asking the latter makes
        // the test fail if the caption family was silently replaced by another font.
        QCOMPARE(QFontInfo(font).family(), CaptionFamily());
        QVERIFY(QFontInfo(font).bold());
        QVERIFY(QFontDatabase::writingSystems(CaptionFamily()).contains(QFontDatabase::Cyrillic));
        // 8.25 pt is 11 px at 96 dpi.
        QCOMPARE(QFontInfo(font).pixelSize(), qRound(points * control->logicalDpiY() / 72.0));
    }

    // Every caption fits the width of its box: a label's or a button's one
    // line, and each line of a toggle's wrapped caption.
    void captionsFit_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Command1", "Label1", "Label2", "Label3", "B1", "B2"}) QTest::newRow(name) << name;
    }

    void captionsFit() {
        QFETCH(QString, name);
        QWidget* control = form_->findChild<QWidget*>(name);
        const QString text = control->property("text").toString();
        // Toggles wrap their captions, so one long text advance would say nothing about them; they
        // report the room and the bounds themselves. The other controls draw a single line.
        if (auto* toggle = qobject_cast<ToggleButton*>(control)) {
            const QRect room = toggle->CaptionRect();
            const QRect used = toggle->CaptionBounds();
            // Only the width is compared here. The number of lines is checked by captionLines, and
            // the margins on all four sides by captionKeepsMargin.
            QVERIFY(used.left() >= room.left() && used.right() <= room.right());
        } else {
            QVERIFY(control->fontMetrics().horizontalAdvance(text) <= control->width());
        }
    }

    void captionLines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::newRow("pin") << "B1" << 3;
        QTest::newRow("3D") << "B2" << 1;
    }

    void captionLines() {
        QFETCH(QString, name);
        QFETCH(int, lines);
        auto* toggle = form_->findChild<ToggleButton*>(name);
        // Converting to double before dividing matters: with 13 px lines, bounds 37 px high give
        // 2.85, which rounds to 3, while integer division would give 2.
        QCOMPARE(qRound(double(toggle->CaptionBounds().height()) / toggle->fontMetrics().height()), lines);
    }

    void initialValues() {
        for (const char* name : {"B1", "B2", "BB(1)", "BB(2)", "BB(3)", "BB(4)"}) {
            auto* toggle = form_->findChild<ToggleButton*>(name);
            // A button that is not checkable also reports itself unchecked, so both are asked.
            QVERIFY2(toggle->isCheckable() && !toggle->isChecked(), name);
        }
        for (const char* name : {"txt", "txt2"}) {
            auto* field = form_->findChild<QLineEdit*>(name);
            QCOMPARE(field->alignment(), Qt::AlignCenter);
            // QLineEdit stops at 32767 characters by default; this limit means that long input is
            // not cut short.
            QCOMPARE(field->maxLength(), std::numeric_limits<int>::max());
        }
    }

    // A toggle stays pressed in while checked and its face shows it.
    void toggleStaysPressedIn() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* threeD = form_->findChild<ToggleButton*>("B2");
        const QImage raised = threeD->grab().toImage();
        QTest::mouseClick(threeD, Qt::LeftButton);
        QVERIFY(threeD->isChecked());
        // isDown() holds only while the button is being pressed, so the changed face below must
        // come from the checked state.
        QVERIFY(!threeD->isDown());
        QVERIFY(threeD->grab().toImage() != raised);
        QTest::mouseClick(threeD, Qt::LeftButton);
        QVERIFY(!threeD->isChecked());
        // The faces must match pixel for pixel, so any focus or hover the two clicks leave behind
        // must not show on a raised toggle.
        QCOMPARE(threeD->grab().toImage(), raised);
    }

    void labels() {
        for (const char* name : {"Label1", "Label2"}) {
            auto* label = form_->findChild<QLabel*>(name);
            // The mask drops the vertical flags, which this test leaves open.
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->backgroundRole(), QPalette::Button);
        }
        auto* ring = form_->findChild<QLabel*>("Label3");
        QCOMPARE(ring->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(!ring->autoFillBackground());
        QCOMPARE(ring->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    }

    // Seen on the window: the photograph behind the transparent label and
    // around the controls, the button colour behind the opaque ones.
    void labelBackgroundsOnScreen() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QImage shown = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage water = Water();
        QCOMPARE(shown.pixel(700, 500), water.pixel(700, 500)); // below the column
        QCOMPARE(shown.pixel(626, 300), water.pixel(626, 300)); // between PIC and the column
        const QRgb button = form_->findChild<QLabel*>("Label1")->palette().color(QPalette::Button).rgb();
        // One pixel inside the top-left corners of Label1 (628, 64) and, below, Label2 (628, 104),
        // away from their centred text.
        QCOMPARE(shown.pixel(629, 65), button);
        QCOMPARE(shown.pixel(629, 105), button);

        // Counts over Label3's rectangle, 33 x 13 from (652, 272). Smoothed glyph edges are
        // neither pure yellow nor photograph and count for neither.
        int yellow = 0;
        int photograph = 0;
        for (int y = 272; y < 285; ++y) {
            for (int x = 652; x < 685; ++x) {
                yellow += shown.pixel(x, y) == qRgb(255, 255, 0);
                photograph += shown.pixel(x, y) == water.pixel(x, y);
            }
        }
        QVERIFY(yellow > 20);
        // 33 * 13 / 3 is 143, so at least 144 of the 429 pixels must show the photograph
        // unchanged.
        QVERIFY(photograph > 33 * 13 / 3);
    }

    void surface() {
        auto* pic = form_->findChild<PictureSurface*>("PIC");
        // The frame takes 2 px on each side: 625 - 2 * 2 = 621.
        QCOMPARE(pic->contentsRect(), QRect(2, 2, 621, 621));
        QCOMPARE(pic->frameShadow(), QFrame::Sunken);
        // Before the first tick: the photograph's top-left corner, no swimmers.
        QCOMPARE(pic->Image(), Water().copy(0, 0, 621, 621));
    }

    void tabOrderAndFirstFocus() {
        form_->show();
        QApplication::setActiveWindow(form_.get());
        // Until the window is active focusWidget() may be null, and the lines below use it without
        // a check.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PIC"));
        // Six stops, with Command1 repeated at the end to prove that Tab wraps round from PIC.
        const QStringList order{"Command1", "txt", "txt2", "B1", "B2", "PIC", "Command1"};
        for (const QString& next : order) {
            // The key goes to whichever control has focus now, so each step continues from the
            // last.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
        // From Command1 one step back crosses the wrap in the other direction.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PIC"));
    }

    // The wall toggles are no tab stops, but a click still flips them.
    void wallTogglesSkipTab() {
        for (const char* name : {"BB(1)", "BB(2)", "BB(3)", "BB(4)"}) {
            auto* wall = form_->findChild<ToggleButton*>(name);
            // Tests only the Tab bit, so a policy that takes focus on a click would pass.
            QVERIFY2(!(wall->focusPolicy() & Qt::TabFocus), name);
            QTest::mouseClick(wall, Qt::LeftButton);
            QVERIFY2(wall->isChecked(), name);
        }
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            QCOMPARE(form_->findChild<QWidget*>(name)->focusPolicy(), Qt::NoFocus);
        }
    }

    // Maximising moves and resizes nothing; beyond the photograph the
    // window's own background shows.
    void maximisingMovesNothing() {
        QMap<QString, QRect> before;
        for (const QString& name : AllControls()) before[name] = form_->findChild<QWidget*>(name)->geometry();
        form_->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->resize(1000, 900); // larger than the photograph whatever the screen
        // The window system may apply the new size late, or first deliver the maximised one, hence
        // the retry.
        QTRY_COMPARE(form_->size(), QSize(1000, 900));
        for (const QString& name : AllControls()) {
            QCOMPARE(form_->findChild<QWidget*>(name)->geometry(), before[name]);
        }
        const QImage shown = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage water = Water();
        const QRgb window = form_->palette().color(QPalette::Window).rgb();
        // The photograph ends at column and row 803: this is its last corner pixel, and 804 in the
        // checks below is the first coordinate outside it.
        QCOMPARE(shown.pixel(803, 803), water.pixel(803, 803));
        // Right of the control column, which ends at 713, but still on the photograph.
        QCOMPARE(shown.pixel(760, 400), water.pixel(760, 400));
        QCOMPARE(shown.pixel(804, 100), window);
        QCOMPARE(shown.pixel(100, 804), window);
        QCOMPARE(shown.pixel(999, 899), window);
    }

    void tooltipsAndNamesInRussian_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : AllControls()) QTest::newRow(qPrintable(name)) << name;
    }

    void tooltipsAndNamesInRussian() {
        QFETCH(QString, name);
        const QWidget* control = form_->findChild<QWidget*>(name);
        // Ё and ё lie outside the ranges А-Я and а-я in Unicode, so they are listed separately.
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        // The water has a description in place of a tooltip.
        QVERIFY((name == "PIC" ? control->accessibleDescription() : control->toolTip()).contains(cyrillic));
        QVERIFY(control->accessibleName().contains(cyrillic) || control->accessibleName() == "Rnd");
    }

    // Resting the pointer on the water opens no tooltip over the animation.
    void waterHasNoTooltip() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* pic = form_->findChild<PictureSurface*>("PIC");
        QVERIFY(pic->toolTip().isEmpty());
        QVERIFY(pic->accessibleDescription().startsWith(QStringLiteral("Рой юркунов.")));
        // The middle of the water, then two points on the 2 px frame: contents span 2 to 622, so 1
        // and 623 are just outside.
        for (QPoint at : {QPoint(300, 300), QPoint(1, 1), QPoint(623, 400)}) {
            // Sending the help event directly stands for a resting pointer without waiting out the
            // tooltip delay.
            QHelpEvent rest(QEvent::ToolTip, at, pic->mapToGlobal(at));
            QApplication::sendEvent(pic, &rest);
            QVERIFY(!QToolTip::isVisible());
        }
        // A control beside it still has its tooltip.
        auto* command1 = form_->findChild<QWidget*>("Command1");
        QHelpEvent rest(QEvent::ToolTip, QPoint(10, 10), command1->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(command1, &rest);
        // Shows that an event sent this way does open a tooltip, which gives the checks on the
        // water their meaning.
        QTRY_VERIFY(QToolTip::isVisible());
        // The shown text may be broken into lines where the property has spaces.
        QCOMPARE(QToolTip::text().replace('\n', ' '), command1->toolTip());
        // The tooltip belongs to the application, not to the form, so it is dismissed here rather
        // than left for the next test.
        QToolTip::hideText();
    }

    // Pressed in, a toggle looks sunken: the shadow colour and then the dark
    // one along the inside of its top and left edges, and its caption one
    // pixel down and to the right. Raised, none of that.
    void pressedInLooksSunken_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"B1", "B2", "BB(1)", "BB(2)", "BB(3)", "BB(4)"}) QTest::newRow(name) << name;
    }

    void pressedInLooksSunken() {
        QFETCH(QString, name);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* toggle = form_->findChild<ToggleButton*>(name);
        const QImage raised = toggle->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        const QImage in = toggle->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb shadow = toggle->palette().color(QPalette::Shadow).rgb();
        const QRgb dark = toggle->palette().color(QPalette::Dark).rgb();
        const int w = toggle->width();
        const int h = toggle->height();
        // Stops short of the corners, where the edges meet. For a 21 px wide toggle this covers
        // columns 3 to 16.
        for (int x = 3; x <= w - 5; ++x) {
            QCOMPARE(in.pixel(x, 1), shadow);
            QCOMPARE(in.pixel(x, 2), dark);
        }
        for (int y = 3; y <= h - 5; ++y) {
            QCOMPARE(in.pixel(1, y), shadow);
            QCOMPARE(in.pixel(2, y), dark);
        }
        QVERIFY(raised.pixel(w / 2, 1) != shadow && raised.pixel(1, h / 2) != shadow);

        // Wall toggles have no ink to compare, so their rows end here.
        if (toggle->text().isEmpty()) return;
        // The caption's ink: the pixels nearer the text's black than the face.
        const auto ink = [&](const QImage& face) {
            QRect box;
            // Starts at 3 to stay clear of the sunken lines in rows and columns 1 and 2, which
            // could otherwise count as ink.
            for (int y = 3; y < h - 1; ++y)
                for (int x = 3; x < w - 1; ++x)
                    if (qGray(face.pixel(x, y)) < 96) box |= QRect(x, y, 1, 1);
            return box;
        };
        // Without ink the next comparison would say nothing about the caption.
        QVERIFY(!ink(raised).isEmpty());
        // Compares bounding boxes, not glyph shapes: a box starting at (10, 12) must start at (11,
        // 13) once pressed in.
        QCOMPARE(ink(in), ink(raised).translated(ToggleButton::kSunkenShift));
    }

    // A caption keeps at least 2 px from the button's edges, raised and
    // pressed in: its pixels are those that the button without its caption
    // lacks.
    void captionKeepsMargin_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pressed");
        for (const char* name : {"Command1", "B1", "B2"}) {
            for (bool pressed : {false, true}) QTest::addRow("%s, %s", name, pressed ? "pressed" : "raised") << name << pressed;
        }
    }

    void captionKeepsMargin() {
        QFETCH(QString, name);
        QFETCH(bool, pressed);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* button = form_->findChild<QPushButton*>(name);
        // setDown changes only the look: it emits neither pressed nor clicked, so nothing on the
        // form reacts.
        if (pressed) button->setDown(true);
        const QImage face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString caption = button->text();
        button->setText(QString());
        // Grabbed while the button is still in the same state, so the two images differ only by
        // the caption.
        const QImage bare = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setText(caption);
        button->setDown(false);
        // The loop below reads both images at the same coordinates, so their sizes must agree.
        QCOMPARE(face.size(), bare.size());
        QRect ink;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (face.pixel(x, y) != bare.pixel(x, y)) ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // For B2, 85 x 37, this leaves columns 2 to 82 and rows 2 to 34.
        const QRect room = button->rect().adjusted(2, 2, -2, -2);
        // The room a toggle's caption may take, wherever its glyphs fall in it.
        if (auto* toggle = qobject_cast<ToggleButton*>(button)) {
            // The ink depends on the glyphs of today's text; checking the whole room as well
            // covers any caption that stays within it.
            QVERIFY(room.contains(pressed ? toggle->CaptionRect().translated(ToggleButton::kSunkenShift)
                                          : toggle->CaptionRect()));
        }
        QVERIFY2(room.contains(ink), qPrintable(QStringLiteral("caption at %1,%2 to %3,%4 in %5 x %6")
                                                    .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                                                    .arg(button->width()).arg(button->height())));
    }

    // A wall toggle has no caption; its tooltip names the wall and says what
    // the pressed and the raised toggle do.
    void wallTooltips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("wall");
        // A word the tip must contain for the opposite wall: the top toggle's has to mention the
        // bottom one.
        QTest::addColumn<QString>("otherSide");
        QTest::newRow("top") << "BB(1)" << "Верхняя" << "нижнего";
        QTest::newRow("right") << "BB(2)" << "Правая" << "левого";
        QTest::newRow("bottom") << "BB(3)" << "Нижняя" << "верхнего";
        QTest::newRow("left") << "BB(4)" << "Левая" << "правого";
    }

    void wallTooltips() {
        QFETCH(QString, name);
        QFETCH(QString, wall);
        QFETCH(QString, otherSide);
        const QWidget* toggle = form_->findChild<QWidget*>(name);
        QVERIFY(toggle->accessibleName().startsWith(wall));
        const QString tip = toggle->toolTip();
        QVERIFY(tip.startsWith(wall));
        QVERIFY(tip.contains(QStringLiteral("Нажата: юркуны отскакивают")));
        QVERIFY(tip.contains(QStringLiteral("Отжата: проходят насквозь")));
        QVERIFY(tip.contains(otherSide));
    }

private:
    std::unique_ptr<Form1> form_;
};

} // namespace
} // namespace rivuly

// Creates the QApplication before the test object, as widgets require. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(rivuly::Form1LayoutTest)
#include "form1_layout_test.moc"
