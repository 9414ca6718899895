// The window's own words: the refusals, the English translation and when it
// is used, and the application's name, version and icon.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/application.h"
#include "ui/form1.h"
#include "ui/refusals.h"

namespace rivuly {
namespace {

// The end of a Russian count refusal. It opens with the colon, so a row appends it straight after
// the reading or the rounded count.
const QString kCountNeeded = QStringLiteral(": нужно от 2 до 32767. Рой оставлен прежним.");

// A text as a refusal quotes it: in quotation marks, isolated from the
// sentence (first strong isolate .. pop directional isolate).
QString Quote(const QString& shown) { return "\"\u2068" + shown + "\u2069\""; }

// Qt Test runs each slot once per row of the _data slot that shares its name. The expected texts
// are Russian except in language() and everyTextTranslated(), which choose a language themselves.
class TextsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row, so an English row of language() can't leave its translation in force
    // for the slots that expect Russian.
    void cleanup() { UseLanguageOf(QLocale(QLocale::Russian, QLocale::Russia)); }

    // How a reading is written in a refusal.
    void readingText_data() {
        QTest::addColumn<double>("reading");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("negative") << -7.0 << "-7";
        QTest::newRow("shortest decimal") << 1.4 << "1.4";
        QTest::newRow("large") << 1e40 << "1e+40";
        // The exponent has at least two digits: 1e-07, not 1e-7.
        QTest::newRow("small") << 1e-7 << "1e-07";
        // Infinities are put in words, which are translated, so these two rows hold only under
        // Russian.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "бесконечность";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "минус бесконечность";
    }

    void readingText() {
        QFETCH(double, reading);
        QFETCH(QString, text);
        QCOMPARE(ReadingText(reading), text);
    }

    // The count field's judgement between two clicks of Заново is the one
    // that Заново itself will make.
    void readCountAsRebuild_data() {
        QTest::addColumn<QString>("text");
        // Most of these sit at the edges of 2 to 32767, where rounding decides: 1.4999 goes down
        // to 1 and is refused, 1.5 goes up to 2 and is accepted.
        for (const char* text : {"100", "2", "1", "1.5", "2.5", "1.4999", "0", "-2", "", "abc", "12abc", "32767",
                                 "32767.5", "32767.4", "32768", "1e9", "-32768", "99999999999999999999"}) {
            // An empty text would leave its row without a name in the test's output.
            QTest::newRow(*text ? text : "empty") << text;
        }
        // 1 followed by 400 zeros is past the largest double, about 1.8e308.
        QTest::newRow("far beyond") << "1" + QString(400, '0');
    }

    void readCountAsRebuild() {
        QFETCH(QString, text);
        // The two results are compared with each other, not with a written-out value, so a change
        // to the rule for reading a count has to be made on both sides. The swarm is new for each
        // row.
        Swarm swarm;
        QCOMPARE(ReadCount(text), swarm.Rebuild(text.toStdString()));
    }

    // A refusal quotes the text, cut after 15 characters, and says what it
    // read as and what was needed.
    void countRefusal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        // Reading stops at the e, so 1e9 counts as 1 and falls below 2.
        QTest::newRow("exponent") << "1e9" << Quote("1e9") + " читается как 1" + kCountNeeded;
        QTest::newRow("blanks kept in the quote") << " 1 " << Quote(" 1 ") + " читается как 1" + kCountNeeded;
        // A reading that isn't whole is given both as read and as rounded; a whole one is given
        // once.
        QTest::newRow("1.5 rounds to 2, accepted, 0.5 to 0")
            << "0.5" << Quote("0.5") + " читается как 0.5, после округления 0" + kCountNeeded;
        // Chained QString::arg calls would take a %1 or %2 inside the quoted text for a place to
        // fill.
        QTest::newRow("a percent sign stays as typed") << "%2%1" << Quote("%2%1") + " читается как 0" + kCountNeeded;
        // Sixteen characters are still quoted whole. From seventeen on, fifteen are kept and the
        // ellipsis takes the sixteenth place, so the quote is never longer than 16.
        QTest::newRow("sixteen characters")
            << "0000000000000001" << Quote("0000000000000001") + " читается как 1" + kCountNeeded;
        QTest::newRow("seventeen, cut") << "00000000000000001" << Quote("000000000000000…") + " читается как 1" + kCountNeeded;
        QTest::newRow("minus infinity") << "-1" + QString(400, '0')
                                        << Quote("-10000000000000…") + " читается как минус бесконечность" + kCountNeeded;

        // Texts that would change the sentence around them, or show nothing,
        // or be cut inside a character.
        const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units
        // The expected quote holds a literal backslash, u and four hex digits, six visible
        // characters, so the override can't reverse the rest of the sentence.
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202E0005 abc") << Quote("\\u202E0005 abc") + " читается как 0" + kCountNeeded;
        QTest::newRow("right-to-left mark") << QStringLiteral("\u200F100") << Quote("\\u200F100") + " читается как 0" + kCountNeeded;
        // Left raw, the text's own U+2069 could close the isolate that Quote opens.
        QTest::newRow("isolates of its own")
            << QStringLiteral("\u20681\u2069") << Quote("\\u20681\\u2069") + " читается как 0" + kCountNeeded;
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF5") << Quote("\\uFEFF5") + " читается как 0" + kCountNeeded;
        QTest::newRow("tab and line feed")
            << QStringLiteral("1\t2\n") << Quote("1\\u00092\\u000A") + " читается как 1" + kCountNeeded;
        // Built from QChars, since a plain C string would end at the NUL.
        QTest::newRow("NUL and DEL") << QString(QChar(0)) + QChar(0x7F) << Quote("\\u0000\\u007F") + " читается как 0" + kCountNeeded;
        // The length is counted after escaping: three escapes and the 1 make 19 characters. Two
        // escapes take 12, and a third would pass 15, so it is dropped whole.
        QTest::newRow("an escape is cut whole")
            << QStringLiteral("\u202E\u202E\u202E1") << Quote("\\u202E\\u202E…") + " читается как 0" + kCountNeeded;
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD800)) + "1" << Quote("\\uD8001") + " читается как 0" + kCountNeeded;
        // Seven emoji take 14 units; an eighth would need 16, past the 15 kept before the
        // ellipsis.
        QTest::newRow("emoji beyond 16 bits, cut between two")
            << smile.repeated(5000) << Quote(smile.repeated(7) + "…") + " читается как 0" + kCountNeeded;
        QTest::newRow("eight emoji fill the quote")
            << smile.repeated(8) << Quote(smile.repeated(8)) + " читается как 0" + kCountNeeded;
        // U+200D is invisible too but isn't escaped, as that would break the joined emoji apart.
        QTest::newRow("emoji joined with ZWJ stay whole")
            << QStringLiteral("\U0001F469\u200D\U0001F467") << Quote(QStringLiteral("\U0001F469\u200D\U0001F467")) + " читается как 0" + kCountNeeded;
        // 17 units in all. A cut at 15 would part the e from its accent, so both go and 14 zeros
        // remain. Without the final 1, as in the next row, the text is 16 units and fits.
        QTest::newRow("a combining mark stays with its letter")
            << QString(14, '0') + "e\u0301" + "1" << Quote(QString(14, '0') + "…") + " читается как 0" + kCountNeeded;
        QTest::newRow("combining marks fill the quote")
            << QString(14, '0') + "e\u0301" << Quote(QString(14, '0') + "e\u0301") + " читается как 0" + kCountNeeded;
        // Above U+FFFF the escape takes a capital U and eight digits.
        QTest::newRow("a tag character beyond 16 bits")
            << QStringLiteral("1\U000E0041") << Quote("1\\U000E0041") + " читается как 1" + kCountNeeded;
    }

    void countRefusal() {
        QFETCH(QString, text);
        QFETCH(QString, says);
        QCOMPARE(CountRefusal(text), says);
    }

    // The tooltips, accessible names and refusals are in Russian under a
    // Russian locale and in English under any other; the captions and the
    // window's title are the same in both.
    void language_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia) << false;
        // The language decides, not the country.
        QTest::newRow("ru_UA") << QLocale(QLocale::Russian, QLocale::Ukraine) << false;
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << true;
        QTest::newRow("C") << QLocale::c() << true;
    }

    void language() {
        QFETCH(QLocale, locale);
        QFETCH(bool, english);
        // UseLanguageOf returns true when English is in use. It is called before the form is made,
        // so that the form is built with its texts in that language.
        QCOMPARE(UseLanguageOf(locale), english);
        Form1 form;
        // Looks controls up by object name as plain QWidgets, since their classes differ. The name
        // must exist in the form: findChild gives null for an unknown one.
        const auto tip = [&](const char* name) { return form.findChild<QWidget*>(name)->toolTip(); };
        const auto accessibleName = [&](const char* name) { return form.findChild<QWidget*>(name)->accessibleName(); };
        if (english) {
            QCOMPARE(tip("B2"), QStringLiteral("3D. Pressed in: tails with a black shadow and a centre line. Raised: flat tails."));
            QCOMPARE(accessibleName("BB(1)"), QStringLiteral("Top wall"));
            QCOMPARE(accessibleName("Command1"), QStringLiteral("Restart"));
            QCOMPARE(CountRefusal("1e9"),
                     Quote("1e9") + " reads as 1: the count must be from 2 to 32767. The swarm is left as it was.");
            // The escape is the same in both languages; only the sentence around the quote is
            // translated.
            QCOMPARE(CountRefusal(QStringLiteral("\u202E0005 abc")),
                     Quote("\\u202E0005 abc") + " reads as 0: the count must be from 2 to 32767. The swarm is left as it was.");
        } else {
            QCOMPARE(tip("B2"), QStringLiteral("3D. Нажата: хвосты с чёрной тенью и средней линией. Отжата: плоские хвосты."));
            QCOMPARE(accessibleName("BB(1)"), QStringLiteral("Верхняя стенка"));
            QCOMPARE(accessibleName("Command1"), QStringLiteral("Заново"));
            QCOMPARE(CountRefusal("1e9"), Quote("1e9") + " читается как 1" + kCountNeeded);
        }
        QCOMPARE(form.windowTitle(), QStringLiteral("Ривулы"));
        QCOMPARE(form.findChild<QPushButton*>("Command1")->text(), QStringLiteral("Заново"));
        QCOMPARE(form.findChild<QPushButton*>("B1")->text(), QStringLiteral("Застопорить первого юркуна"));
        // Read as a property, so the test needn't know the label's class. A control without one
        // would give an empty string and fail the comparison.
        QCOMPARE(form.findChild<QWidget*>("Label1")->property("text").toString(), QStringLiteral("Кол-во"));
        QCOMPARE(form.findChild<QWidget*>("Label3")->property("text").toString(), QStringLiteral("БЛОК"));
    }

    // Every text of the window has its English translation; only the
    // captions it names, in quotes, stay Russian.
    void everyTextTranslated() {
        QVERIFY(UseLanguageOf(QLocale(QLocale::English)));
        Form1 form;
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        const QRegularExpression caption(QStringLiteral("“[^”]*”"));
        // Takes its own copy, because remove() changes the string. A quoted “Заново” is dropped
        // first, so only Cyrillic outside such quotes counts.
        const auto russian = [&](QString text) { return text.remove(caption).contains(cyrillic); };
        for (QWidget* control : form.findChildren<QWidget*>()) {
            // Widgets without an object name are passed over; a failure is reported by that name.
            if (control->objectName().isEmpty()) continue;
            QVERIFY2(!russian(control->toolTip()), qPrintable(control->objectName()));
            QVERIFY2(!russian(control->accessibleName()), qPrintable(control->objectName()));
            QVERIFY2(!russian(control->accessibleDescription()), qPrintable(control->objectName()));
        }
        // Refusals may hold no Cyrillic at all, not even in a quoted caption. The inputs reach
        // different wordings: a whole reading, one rounded from 1.4 to 1, an infinite one, and a
        // noise of 1e40, beyond the range of a float.
        QVERIFY(!CountRefusal("1").contains(cyrillic));
        QVERIFY(!CountRefusal("1.4").contains(cyrillic));
        QVERIFY(!CountRefusal("1" + QString(400, '0')).contains(cyrillic));
        QVERIFY(!NoiseRefusal("1" + QString(40, '0')).contains(cyrillic));
    }

    void applicationIdentity() {
        // QTEST_MAIN makes the QApplication but sets none of these values, so the set-up is called
        // here.
        SetUpApplication();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("rivuly"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Ривулы"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral(RIVULY_VERSION));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("rivuly"));
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        // Further sizes in the icon are allowed; these five must be there.
        for (int size : {16, 32, 48, 64, 128}) QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
};

} // namespace
} // namespace rivuly

// Makes a QApplication, which the forms need. The .moc include after it supplies the meta-object
// code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(rivuly::TextsTest)
#include "texts_test.moc"
