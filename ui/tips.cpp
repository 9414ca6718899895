#include "tips.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace rivuly {

namespace {

// Qt's tooltip window, shown by QToolTip::showText.
QWidget* ShownTip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible()) return window;
    }
    return nullptr;
}

int Clamped(int at, int low, int high) { return std::clamp(at, low, std::max(low, high)); }

int Widest(const QString& lines, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& line : lines.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A tooltip takes a text that looks like HTML (a refused field's text, say,
// quoted as "<b>1") for HTML, and would then load the images it names.
// Such a text goes to it as HTML that shows it as it is, line for line.
QString AsTipText(const QString& lines) {
    return Qt::mightBeRichText(lines) ? Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap) : lines;
}

QPointer<const QWidget>& LastShown() {
    static QPointer<const QWidget> widget;
    return widget;
}

} // namespace

QString WrapTip(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

int TipTextWidth(const QRect& explained, const QRect& screen, int frame) {
    const int room = screen.x() + screen.width() - (explained.x() + explained.width() + kTipGap) - frame;
    return room < kTipTextWidth && room >= kNarrowestTipText ? room : kTipTextWidth;
}

QPoint PlaceTip(const QRect& explained, QSize size, const QRect& screen) {
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int level = Clamped(explained.y(), screen.y(), screenBottom - size.height());
    const int right = explained.x() + explained.width() + kTipGap;
    if (right + size.width() <= screenRight) return {right, level};
    const int left = explained.x() - kTipGap - size.width();
    if (left >= screen.x()) return {left, level};

    // Beneath or above, its right edge with the explained area's where the
    // screen allows: the controls stand at the right of the window.
    const int x = Clamped(explained.x() + explained.width() - size.width(), screen.x(), screenRight - size.width());
    const int below = explained.y() + explained.height() + kTipGap;
    if (below + size.height() <= screenBottom) return {x, below};
    const int above = explained.y() - kTipGap - size.height();
    if (above >= screen.y()) return {x, above};
    return {x, Clamped(below, screen.y(), screenBottom - size.height())};
}

void ShowTip(QWidget* widget, const QString& text, const QRect& explained) {
    QScreen* screen = QGuiApplication::screenAt(explained.center());
    if (!screen) screen = widget->screen();
    const QRect area = screen ? screen->geometry() : explained;
    const QFontMetrics metrics(QToolTip::font());
    QString lines = WrapTip(text, metrics, kTipTextWidth);
    // Qt first puts the tip by the pointer, where it never comes under the
    // pointer (which would count as leaving the widget and close it); it
    // moves beside the explained area before it is first drawn.
    QToolTip::showText(QCursor::pos(), AsTipText(lines), widget, widget->rect());
    QWidget* tip = ShownTip();
    if (!tip) return;
    const int width = TipTextWidth(explained, area, tip->width() - Widest(lines, metrics));
    if (width < kTipTextWidth) {
        lines = WrapTip(text, metrics, width);
        QToolTip::showText(QCursor::pos(), AsTipText(lines), widget, widget->rect());
        tip = ShownTip();
        if (!tip) return;
    }
    LastShown() = widget;
    tip->move(PlaceTip(explained, tip->size(), area));
}

bool TipShownFor(const QWidget* widget) { return QToolTip::isVisible() && LastShown() == widget; }

void HideTip() {
    if (QWidget* tip = ShownTip()) tip->close();
}

} // namespace rivuly
