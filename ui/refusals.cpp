#include "refusals.h"

#include <QColor>
#include <QCoreApplication>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>

#include "model/numbers.h"
#include "model/swarm.h"

namespace rivuly {

namespace {

// Long texts are cut, so the message stays readable: at most this many
// UTF-16 units of the quote are shown, an escape counted in full.
constexpr qsizetype kQuotedLength = 16;

// What a character would do unseen: a control, a directional mark or another
// format character (but the joiners, which emoji and scripts are made of), a
// line or paragraph separator, half of a surrogate pair.
bool IsUnseen(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        return c != 0x200C && c != 0x200D;
    default:
        return false;
    }
}

// A grapheme cluster as the quote shows it: unseen characters as \uXXXX
// (\UXXXXXXXX beyond 16 bits), the rest as they are. Half a surrogate pair
// is shown as itself, escaped.
QString Shown(QStringView cluster) {
    QString shown;
    for (qsizetype i = 0; i < cluster.size(); ++i) {
        char32_t c = cluster[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < cluster.size() && cluster[i + 1].isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(cluster[i], cluster[i + 1]);
        if (!IsUnseen(c)) {
            shown += cluster.sliced(i, pair ? 2 : 1);
            i += pair ? 1 : 0;
            continue;
        }
        i += pair ? 1 : 0;
        const bool wide = c > 0xFFFF;
        shown += wide ? QStringLiteral("\\U") : QStringLiteral("\\u");
        shown += QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(wide ? 8 : 4, QLatin1Char('0'));
    }
    return shown;
}

// The text between quotation marks, in an isolate of its own (first strong
// isolate .. pop directional isolate), so that nothing in it reorders the
// sentence around it, whichever its direction. A long text is cut after its
// last whole grapheme cluster that leaves room for "…".
QString Quoted(const QString& text) {
    QString shown;
    qsizetype fits = 0; // the length at the last cut that leaves that room
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end; (end = clusters.toNextBoundary()) != -1; start = end) {
        shown += Shown(QStringView(text).sliced(start, end - start));
        if (shown.size() < kQuotedLength) fits = shown.size();
        if (shown.size() > kQuotedLength) {
            shown.truncate(fits);
            shown += QChar(0x2026);
            break;
        }
    }
    return QStringLiteral("\"\u2068%1\u2069\"").arg(shown);
}

// The start of every refusal: «"TEXT" читается как READING», with the
// rounding where the count rounds to another number.
QString ReadAs(const QString& text, double reading, bool rounded) {
    const double whole = std::nearbyint(reading); // ties to even, as the count rounds
    if (rounded && std::isfinite(reading) && whole != reading) {
        return QCoreApplication::translate("rivuly::Refusals", "%1 читается как %2, после округления %3")
            .arg(Quoted(text), ReadingText(reading), ReadingText(whole));
    }
    return QCoreApplication::translate("rivuly::Refusals", "%1 читается как %2").arg(Quoted(text), ReadingText(reading));
}

} // namespace

QPalette RefusedLook(QPalette palette) {
    palette.setColor(QPalette::Base, QColor(255, 200, 200));
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

QString ReadingText(double reading) {
    if (std::isinf(reading)) {
        return reading > 0 ? QCoreApplication::translate("rivuly::Refusals", "бесконечность")
                           : QCoreApplication::translate("rivuly::Refusals", "минус бесконечность");
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, reading).ptr;
    return QString::fromLatin1(digits, static_cast<qsizetype>(end - digits));
}

CountReading ReadCount(const QString& text) {
    const std::string bytes = text.toStdString();
    return ReadCount(std::string_view(bytes));
}

QString CountRefusal(const QString& text) {
    const double reading = ReadNumber(text.toStdString());
    return QCoreApplication::translate("rivuly::Refusals", "%1: нужно от %2 до %3. Рой оставлен прежним.")
        // In one pass, so a "%" in the text is left alone.
        .arg(ReadAs(text, reading, true), QString::number(kMinCount), QString::number(kMaxCount));
}

QString NoiseRefusal(const QString& text) {
    const double reading = ReadNumber(text.toStdString());
    return QCoreApplication::translate("rivuly::Refusals",
                                       "%1: нужно по модулю меньше 3.4e39, чтобы десятая часть уместилась "
                                       "в число одинарной точности. Разброс оставлен прежним.")
        .arg(ReadAs(text, reading, false));
}

} // namespace rivuly
