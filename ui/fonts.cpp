/*
 * Chooses the face for captions and narrows it until a caption fits its box. CaptionFont takes its
 * face from CaptionFamily, and CondensedToFit measures the text itself, so it adapts to whichever
 * face was found. The font database needs the application object to exist first.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace rivuly {

namespace {

constexpr int kNarrowestStretch = 50;

bool HasCyrillic(const QString& family) {
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic);
}

int WidestPiece(const QFont& font, const QString& caption, bool wrapped) {
    const QFontMetrics metrics(font);
    // Wrapped text breaks at spaces only, so the longest word decides; with no words the width is
    // 0.
    const QStringList pieces =
        wrapped ? caption.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{caption};
    int widest = 0;
    for (const QString& piece : pieces) widest = std::max(widest, metrics.horizontalAdvance(piece));
    return widest;
}

} // namespace

QString CaptionFamily() {
    // Searched once, at the first call; later calls reuse the answer.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate :
             {"MS Sans Serif", "Arial", "Liberation Sans", "DejaVu Sans", "Noto Sans", "FreeSans"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name) && HasCyrillic(name)) return name;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont CaptionFont(double points) {
    QFont font(CaptionFamily());
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QFont CondensedToFit(const QFont& font, const QString& caption, int width, bool wrapped) {
    if (WidestPiece(font, caption, wrapped) <= width) return font;
    QFont condensed = font;
    // Counting down makes the first stretch that fits the widest. If none fits, the last one tried
    // is returned, still too wide.
    for (int stretch = 99; stretch > kNarrowestStretch; --stretch) {
        condensed.setStretch(stretch);
        if (WidestPiece(condensed, caption, wrapped) <= width) break;
    }
    return condensed;
}

} // namespace rivuly
