// A refused field: legible whatever the palette, and its tip showing the
// text as typed, whatever it looks like.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/form1.h"
#include "ui/refusals.h"
#include "ui/tips.h"

namespace rivuly {
namespace {

// The relative luminance of a colour, as the Web Content Accessibility
// Guidelines define it.
double Luminance(const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// From 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop's palette: light text on dark grounds.
QPalette DarkPalette() {
    QPalette dark(QColor(53, 53, 53), QColor(42, 42, 42));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    return dark;
}

class RefusalsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void contrast_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("darkAfterwards"); // the palette changes while the field is refused
        for (const auto& [field, text] : {std::pair{"txt", "99999"}, std::pair{"txt2", "10000000000000000000000000000000000000000"}}) {
            QTest::addRow("%s, default palette", field) << field << text << false << false;
            QTest::addRow("%s, dark palette", field) << field << text << true << false;
            QTest::addRow("%s, dark palette once refused", field) << field << text << true << true;
        }
    }

    // The refused field's text against its ground: at least 4.5:1, the
    // guidelines' least for text, in a focused window and an unfocused one.
    void contrast() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, dark);
        QFETCH(bool, darkAfterwards);
        if (dark && !darkAfterwards) QApplication::setPalette(DarkPalette());
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* edit = form.findChild<QLineEdit*>(field);
        const QColor normal = edit->palette().color(QPalette::Base);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(!edit->accessibleDescription().isEmpty()); // refused
        if (darkAfterwards) QApplication::setPalette(DarkPalette());
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 200, 200));
        QVERIFY(edit->palette().color(QPalette::Base) != normal);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const double ratio =
                ContrastRatio(edit->palette().color(group, QPalette::Text), edit->palette().color(group, QPalette::Base));
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }

        // Once the text is mended, the field follows the window's palette again.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QStringLiteral("100"));
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(edit->palette().color(QPalette::Text), form.palette().color(QPalette::Text));
        QCOMPARE(edit->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
    }

    // A refused text that looks like HTML is shown as typed, never as
    // HTML (which would load the images it names).
    void tipOfHtmlLookingText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("looksLikeHtml");
        QTest::newRow("bold") << "<b>1</b>" << true;
        QTest::newRow("an unclosed tag") << "<i>1" << true;
        QTest::newRow("an entity") << "&lt;1" << true;
        QTest::newRow("a plain less-than") << "1<2" << false;
    }

    void tipOfHtmlLookingText() {
        QFETCH(QString, text);
        QFETCH(bool, looksLikeHtml);
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* edit = form.findChild<QLineEdit*>("txt");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(TipShownFor(edit));
        QLabel* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible()) tip = qobject_cast<QLabel*>(window);
        }
        QVERIFY(tip);
        QCOMPARE(Qt::mightBeRichText(tip->text()), looksLikeHtml);
        QTextDocument shown;
        if (looksLikeHtml) {
            shown.setHtml(tip->text());
        } else {
            shown.setPlainText(tip->text());
        }
        QCOMPARE(shown.toPlainText().simplified(), CountRefusal(text).simplified());
        QVERIFY(shown.toPlainText().contains(text));
        HideTip();
    }

    // The measure itself, on the guidelines' own points.
    void contrastRatio() {
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
        // Under a dark palette the field was pink with white text: about 1.5:1.
        QVERIFY(ContrastRatio(Qt::white, QColor(255, 200, 200)) < 1.6);
    }
};

} // namespace
} // namespace rivuly

QTEST_MAIN(rivuly::RefusalsTest)
#include "refusals_test.moc"
