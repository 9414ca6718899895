#include "refusals.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

#include "model/numbers.h"
#include "model/swarm.h"

namespace rivuly {

namespace {

// Long texts are cut, so the message stays readable.
constexpr int kQuotedLength = 16;

QString Quoted(const QString& text) {
    const QString shown = text.size() > kQuotedLength ? text.left(kQuotedLength - 1) + QChar(0x2026) : text;
    return QStringLiteral("\"%1\"").arg(shown);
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
