// Measures screenshots for the real-window test. Prints one line of numbers.
//
//   e2e_probe size SHOT                          width height
//   e2e_probe changed SHOT REFERENCE X Y W H [RX RY]
//                                                pixels that differ, then their mean x and y
//   e2e_probe colour SHOT X Y W H R G B          pixels of exactly that colour
//   e2e_probe box SHOT X Y W H R G B             those pixels, then the box they lie in:
//                                                count left top width height (0 -1 -1 0 0 for none)
//
// Rectangles are in the shot's pixels. REFERENCE (the water photograph, or
// an earlier shot) is read at the same places, or with the rectangle's
// top-left corner at RX, RY. A pixel differs when any
// channel differs by more than a few levels, which absorbs the decoders'
// rounding but not a tail drawn over the photograph.
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QTextStream>

#include <cstdlib>

namespace {

constexpr int kTolerance = 6;

int Usage() {
    QTextStream(stderr) << "usage: e2e_probe size SHOT | changed SHOT REFERENCE X Y W H [RX RY] | "
                           "colour SHOT X Y W H R G B | box SHOT X Y W H R G B\n";
    return 2;
}

QImage Load(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        QTextStream(stderr) << "e2e_probe: cannot read " << path << "\n";
        std::exit(2);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

bool Differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
           std::abs(qBlue(a) - qBlue(b)) > kTolerance;
}

QRect Area(const QStringList& args, int first) {
    return {args[first].toInt(), args[first + 1].toInt(), args[first + 2].toInt(), args[first + 3].toInt()};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (args.size() == 3 && args[1] == "size") {
        const QImage shot = Load(args[2]);
        out << shot.width() << " " << shot.height() << "\n";
        return 0;
    }
    if ((args.size() == 8 || args.size() == 10) && args[1] == "changed") {
        const QImage shot = Load(args[2]);
        const QImage reference = Load(args[3]);
        const QRect wanted = Area(args, 4);
        const QRect area = wanted & shot.rect();
        const QPoint shift = args.size() == 10 ? QPoint(args[8].toInt(), args[9].toInt()) - wanted.topLeft() : QPoint();
        if (!reference.rect().contains(area.translated(shift))) {
            QTextStream(stderr) << "e2e_probe: the rectangle lies outside the reference\n";
            return 2;
        }
        long count = 0;
        double sumX = 0;
        double sumY = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!Differs(shot.pixel(x, y), reference.pixel(QPoint(x, y) + shift))) continue;
                ++count;
                sumX += x;
                sumY += y;
            }
        }
        out << count << " " << qRound(count ? sumX / count : -1) << " " << qRound(count ? sumY / count : -1) << "\n";
        return 0;
    }
    if (args.size() == 10 && (args[1] == "colour" || args[1] == "box")) {
        const QImage shot = Load(args[2]);
        const QRect area = Area(args, 3) & shot.rect();
        const QRgb colour = qRgb(args[7].toInt(), args[8].toInt(), args[9].toInt());
        long count = 0;
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (shot.pixel(x, y) != colour) continue;
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
        out << count;
        if (args[1] == "box") {
            if (box.isEmpty()) box = QRect(-1, -1, 0, 0);
            out << " " << box.x() << " " << box.y() << " " << box.width() << " " << box.height();
        }
        out << "\n";
        return 0;
    }
    return Usage();
}
