// make-assets: draws Rivuly's two built-in pictures and the desktop icons.
//
//   make-assets DIR
//
// writes into DIR:
//   water.jpg                       the 804 x 804 water photograph (baseline JPEG)
//   tap.ico                         the tap icon, 32 x 32 and 16 x 16, 16 colours
//   icons/hicolor/N/apps/rivuly.png the same tap for the desktop, N = 16x16 ... 128x128
//   icons/hicolor/scalable/apps/rivuly.svg  the tap as a scalable drawing
//
// Everything comes from fixed seeds and integer hashing, so every run writes
// the same bytes. The files in assets/ are this program's output; rerun it
// (tools/make_assets.sh) after changing a drawing.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <span>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The tap, drawn by hand. One character a pixel:
//   .  transparent        K  black           W  white
//   g  light grey         G  dark grey       R  red        r  dark red
//   C  cyan               c  dark cyan       B  blue
// The handle is a red crosshead with a white cap, the body sits on a pipe
// coming out of the wall on the left, and the spout bends down on the right.

constexpr std::array<const char*, 32> kTap32 = {
    "................................",
    ".............KKKKKK.............",
    "....KKKKKKKKKWWWWWWKKKKKKKKK....",
    "...KRRRRRRRRRWWWWWWRRRRRRRRRK...",
    "...KRWWRRRRRRWWWWWWRRRRRRWWRK...",
    "...KrRRRRRRRRRRRRRRRRRRRRRrK....",
    "....KKKKKKKKKKKKKKKKKKKKKKKK....",
    ".............KWggGK.............",
    ".............KWggGK.............",
    "...........KKKKKKKKKK...........",
    "...........KWWgggggGK...........",
    "..........KKKKKKKKKKKK..........",
    ".........KWWgggggggggGK.........",
    "KKKKKKKKKWWggggggggggGKKKKKK....",
    "WWWWWWWWKWgggggggggggWWWWWWWK...",
    "ggggggggKgggggggggggggggggggGK..",
    "GGGGGGGGKgggggggggggggggggggggK.",
    "KKKKKKKKKggggggggggggGKKgggggGK.",
    ".........KGggggggggGGK.KWggggGK.",
    "..........KKKKKKKKKK...KWggggGK.",
    ".......................KWggggGK.",
    ".......................KWggggGK.",
    ".......................KGGGGGGK.",
    ".......................KcCWCCcK.",
    "........................cCWCCc..",
    "........................cCCWCc..",
    "........................cWCCCc..",
    "........................cCCCWc..",
    "........................cCWCCc..",
    ".........................CCWC...",
    ".........................CWCC...",
    "........................cCCWCc..",
};

constexpr std::array<const char*, 16> kTap16 = {
    "......KKKK......",
    "..KKKKWWWWKKKK..",
    ".KWRRRWWWWRRRWK.",
    ".KrRRRRRRRRRRrK.",
    "..KKKKKKKKKKKK..",
    "......KWgK......",
    ".....KKKKKK.....",
    "KKKKKWggggGKKK..",
    "WWWWKggggggWWWK.",
    "GGGGKgggggggggK.",
    "KKKKKKKKKKKWgGK.",
    "..........KWgGK.",
    "..........KGGGK.",
    "...........cWC..",
    "...........CWc..",
    "...........cCW..",
};

// The standard 16-colour palette of Windows icons, in its usual order.
constexpr std::array<QRgb, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr int kTransparent = -1;

// Palette index of one drawing character; exits on a character the key lacks.
int PaletteIndex(char c) {
    switch (c) {
    case '.': return kTransparent;
    case 'K': return 0;
    case 'r': return 1;
    case 'c': return 6;
    case 'g': return 7;
    case 'G': return 8;
    case 'R': return 9;
    case 'B': return 12;
    case 'C': return 14;
    case 'W': return 15;
    }
    std::fprintf(stderr, "make-assets: no colour for '%c' in the tap drawing\n", c);
    std::exit(1);
}

struct Drawing {
    int size = 0;
    std::span<const char* const> rows;

    /* 0 <= x, y < size */
    int At(int x, int y) const { return PaletteIndex(rows[y][x]); }
};

constexpr Drawing kDrawing32{32, kTap32};
constexpr Drawing kDrawing16{16, kTap16};

void CheckDrawing(const Drawing& d) {
    for (const char* row : d.rows) {
        if (static_cast<int>(std::char_traits<char>::length(row)) != d.size) {
            std::fprintf(stderr, "make-assets: a row of the %d px tap is not %d wide: %s\n",
                         d.size, d.size, row);
            std::exit(1);
        }
    }
}

// 96 dpi, stated so that the files' headers never depend on a screen.
void SetResolution(QImage& image) {
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
}

QImage DrawingImage(const Drawing& d) {
    QImage image(d.size, d.size, QImage::Format_ARGB32);
    SetResolution(image);
    for (int y = 0; y < d.size; ++y) {
        for (int x = 0; x < d.size; ++x) {
            const int i = d.At(x, y);
            image.setPixel(x, y, i == kTransparent ? 0u : (0xFF000000u | kPalette[i]));
        }
    }
    return image;
}

void PutU16(QByteArray& out, unsigned v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(QByteArray& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Bytes of one image inside the icon file: header, palette, colour bitmap and
// mask, both bottom-up with rows padded to four bytes.
QByteArray IconImageBytes(const Drawing& d) {
    const int xorRow = (d.size * 4 + 31) / 32 * 4;
    const int andRow = (d.size + 31) / 32 * 4;
    QByteArray out;
    PutU32(out, 40);                            // biSize
    PutU32(out, d.size);                        // biWidth
    PutU32(out, 2 * d.size);                    // biHeight: colour bitmap and mask
    PutU16(out, 1);                             // biPlanes
    PutU16(out, 4);                             // biBitCount
    PutU32(out, 0);                             // biCompression: none
    PutU32(out, (xorRow + andRow) * d.size);    // biSizeImage
    PutU32(out, 0);                             // biXPelsPerMeter
    PutU32(out, 0);                             // biYPelsPerMeter
    PutU32(out, 0);                             // biClrUsed
    PutU32(out, 0);                             // biClrImportant
    for (QRgb c : kPalette) {
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    for (int y = d.size - 1; y >= 0; --y) {
        QByteArray row(xorRow, '\0');
        for (int x = 0; x < d.size; ++x) {
            const int i = std::max(d.At(x, y), 0);
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? i << 4 : i));
        }
        out.append(row);
    }
    for (int y = d.size - 1; y >= 0; --y) {
        QByteArray row(andRow, '\0');
        for (int x = 0; x < d.size; ++x) {
            if (d.At(x, y) == kTransparent)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

QByteArray IcoBytes(std::span<const Drawing> drawings) {
    std::vector<QByteArray> images;
    for (const Drawing& d : drawings)
        images.push_back(IconImageBytes(d));

    QByteArray out;
    PutU16(out, 0);                 // reserved
    PutU16(out, 1);                 // type: icon
    PutU16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        out.append(static_cast<char>(drawings[k].size));
        out.append(static_cast<char>(drawings[k].size));
        out.append(static_cast<char>(16));  // colours
        out.append('\0');                   // reserved
        PutU16(out, 1);                     // planes
        PutU16(out, 4);                     // bits a pixel
        PutU32(out, static_cast<std::uint32_t>(images[k].size()));
        PutU32(out, offset);
        offset += static_cast<std::uint32_t>(images[k].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

// ---------------------------------------------------------------------------
// The tap as shapes, for the icons larger than the hand-drawn ones and the
// scalable icon: the same tap as the 32 px drawing, in its 32 x 32 frame,
// filled and outlined in the same colours. The PNGs are painted from these
// shapes at their own size, anti-aliased, and the SVG file says the same
// shapes in its own words, so both show one drawing.

struct Shape {
    QPainterPath path;
    QRgb fill = 0;          // colour, or kNone
    QRgb stroke = 0;        // colour, or kNone
    double strokeWidth = 0; // in the 32-unit frame
};

constexpr QRgb kNone = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0x000000, kWhite = 0xFFFFFF, kLightGrey = 0xC0C0C0, kDarkGrey = 0x808080,
               kRed = 0xFF0000, kDarkRed = 0x800000, kCyan = 0x00FFFF, kDarkCyan = 0x008080;
constexpr double kOutline = 0.8;
constexpr double kHighlight = 0.7;

QPainterPath RoundedBox(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(x, y, w, h, r, r);
    return path;
}

QPainterPath Line(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (QPointF p : points) {
        if (first) path.moveTo(p);
        else path.lineTo(p);
        first = false;
    }
    return path;
}

std::vector<Shape> TapShapes() {
    std::vector<Shape> shapes;
    const auto filled = [&](QPainterPath path, QRgb fill) {
        shapes.push_back({std::move(path), fill, kBlack, kOutline});
    };
    const auto line = [&](QPainterPath path, QRgb colour) {
        shapes.push_back({std::move(path), kNone, colour, kHighlight});
    };

    // The water, falling from the spout to the bottom edge, with streaks.
    QPainterPath water;
    water.moveTo(24.4, 22.5);
    water.lineTo(29.6, 22.5);
    water.cubicTo(29.8, 26, 30.2, 29, 30.4, 32);
    water.lineTo(23.6, 32);
    water.cubicTo(23.8, 29, 24.2, 26, 24.4, 22.5);
    water.closeSubpath();
    shapes.push_back({water, kCyan, kDarkCyan, kOutline});
    line(Line({{26, 23.5}, {26.6, 26}, {25.8, 28.5}, {26.6, 31.5}}), kWhite);
    line(Line({{28.2, 24}, {27.6, 27}, {28.6, 30}}), kWhite);

    // The pipe from the wall on the left, and the body on it.
    filled(RoundedBox(-1, 13.5, 11.5, 4.2, 0.6), kLightGrey);
    line(Line({{0, 14.6}, {9.5, 14.6}}), kWhite);
    filled(RoundedBox(9.5, 11.8, 13, 7.6, 2.6), kLightGrey);
    line(Line({{11.2, 13.2}, {16, 13.2}}), kWhite);

    // The spout, out of the body to the right and bending down.
    QPainterPath spout;
    spout.moveTo(21.5, 13.6);
    spout.lineTo(26, 13.6);
    spout.cubicTo(28.8, 13.6, 30.4, 15.4, 30.4, 18.2);
    spout.lineTo(30.4, 22.6);
    spout.lineTo(23.6, 22.6);
    spout.lineTo(23.6, 19.4);
    spout.cubicTo(23.6, 18.4, 23, 17.6, 21.5, 17.6);
    spout.closeSubpath();
    filled(spout, kLightGrey);
    line(Line({{24.6, 15.6}, {24.6, 21.4}}), kWhite);
    filled(RoundedBox(23.6, 20.6, 6.8, 2, 0.4), kDarkGrey);

    // The collar and the stem up to the handle.
    filled(RoundedBox(11.5, 9.4, 9, 2.4, 0.6), kLightGrey);
    filled(RoundedBox(13.6, 6.4, 4.8, 3.2, 0.4), kLightGrey);
    line(Line({{14.6, 6.8}, {14.6, 9.2}}), kWhite);

    // The red crosshead with its white cap.
    filled(RoundedBox(3.5, 2.5, 25, 4.2, 1.6), kRed);
    line(Line({{5, 5.7}, {27, 5.7}}), kDarkRed);
    line(Line({{5.2, 3.9}, {6.8, 3.9}}), kWhite);
    line(Line({{25.2, 3.9}, {26.8, 3.9}}), kWhite);
    filled(RoundedBox(13, 1, 6, 4.6, 1), kWhite);
    return shapes;
}

QColor Colour(QRgb rgb) { return QColor::fromRgb(rgb); }

QImage PaintTap(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    SetResolution(image);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setClipRect(QRectF(0, 0, 32, 32));
    for (const Shape& s : TapShapes()) {
        painter.setBrush(s.fill == kNone ? QBrush(Qt::NoBrush) : QBrush(Colour(s.fill)));
        if (s.stroke == kNone) {
            painter.setPen(Qt::NoPen);
        } else {
            QPen pen(Colour(s.stroke), s.strokeWidth);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
        }
        painter.drawPath(s.path);
    }
    return image;
}

QString SvgNumber(double v) { return QString::number(v, 'g', 6); }

QString SvgColour(QRgb rgb) {
    return rgb == kNone ? QStringLiteral("none") : QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString SvgPath(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString xy = SvgNumber(e.x) + ' ' + SvgNumber(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement: d += (d.isEmpty() ? "M" : " M") + xy; break;
        case QPainterPath::LineToElement: d += " L" + xy; break;
        case QPainterPath::CurveToElement: d += " C" + xy; break;
        case QPainterPath::CurveToDataElement: d += ' ' + xy; break;
        }
    }
    return d;
}

QByteArray TapSvg() {
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Rivuly's tap icon, written by make-assets. -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 32 32\">\n"
        "  <clipPath id=\"frame\"><rect width=\"32\" height=\"32\"/></clipPath>\n"
        "  <g clip-path=\"url(#frame)\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n");
    for (const Shape& s : TapShapes()) {
        svg += QStringLiteral("    <path d=\"%1\" fill=\"%2\" stroke=\"%3\" stroke-width=\"%4\"/>\n")
                   .arg(SvgPath(s.path), SvgColour(s.fill), SvgColour(s.stroke), SvgNumber(s.strokeWidth));
    }
    svg += QStringLiteral("  </g>\n</svg>\n");
    return svg.toUtf8();
}

// ---------------------------------------------------------------------------
// The water photograph: a wind-rippled surface seen from above. A height field
// of many wave trains (several wavelengths, directions around the wind),
// pushed about by a smooth warp so that the crests bend as through
// refraction, is lit as a mirror of an overcast sky; slow brightness drift
// and film grain make it read as a photograph.

constexpr int kWaterSize = 804;
constexpr qint64 kWaterTargetBytes = 79206;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Uniform in [-1, 1).
double HashUnit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return Hash(x, y, seed) / 2147483648.0 - 1.0;
}

double Smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// 0 below a, 1 above b, smooth between.
double SmoothStep(double a, double b, double t) {
    const double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// Value noise on the integer lattice, smoothly interpolated; about [-1, 1].
double ValueNoise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx) + 4096);
    const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy) + 4096);
    const double tx = Smooth(x - fx);
    const double ty = Smooth(y - fy);
    const double a = HashUnit(ix, iy, seed);
    const double b = HashUnit(ix + 1, iy, seed);
    const double c = HashUnit(ix, iy + 1, seed);
    const double d = HashUnit(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0;
    double amplitude = 0.5;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise(x, y, seed + 101u * static_cast<std::uint32_t>(o));
        // Rotate each octave a little so the lattice never lines up.
        const double nx = 1.6 * x + 1.2 * y;
        const double ny = -1.2 * x + 1.6 * y;
        x = nx + 17.3;
        y = ny - 9.1;
        amplitude *= 0.5;
    }
    return sum;
}

struct Wave {
    double kx = 0, ky = 0;  // wave vector, radians a pixel
    double phase = 0;
    double amplitude = 0;
};

std::vector<Wave> MakeWaves() {
    // Deterministic draws in [0, 1) from the hash.
    std::uint32_t n = 0;
    auto draw = [&n] { return (HashUnit(n++, 77u, 0x5EEDu) + 1.0) / 2.0; };

    constexpr double kWind = 0.52;  // radians; crests run across the frame at a slant
    std::vector<Wave> waves;
    const int count = 22;
    for (int i = 0; i < count; ++i) {
        // Wavelengths from about 150 px down to 11 px, longer ones stronger.
        const double wavelength = 150.0 * std::pow(11.0 / 150.0, i / double(count - 1))
                                  * (0.85 + 0.3 * draw());
        // Most trains run with the wind, some across it.
        const double spread = (draw() - 0.5) * (i < 6 ? 0.9 : 2.2);
        const double angle = kWind + spread + (draw() < 0.3 ? 1.2 : 0.0);
        const double k = 2 * std::numbers::pi / wavelength;
        Wave w;
        w.kx = k * std::cos(angle);
        w.ky = k * std::sin(angle);
        w.phase = 2 * std::numbers::pi * draw();
        w.amplitude = std::pow(wavelength, 1.1) * (0.6 + 0.8 * draw());
        waves.push_back(w);
    }
    return waves;
}

struct Slope {
    double x = 0, y = 0;
};

class WaterField {
public:
    WaterField() : waves_(MakeWaves()) {
        for (const Wave& w : waves_)
            scale_ += w.amplitude * std::hypot(w.kx, w.ky);
    }

    // Slope of the surface at pixel (x, y), scaled so that the steepest
    // possible point (every train at its steepest at once) would reach 1.
    Slope At(double x, double y) const {
        // Two levels of warp: broad swells bend the crests, a finer one
        // breaks their regularity.
        const double wx = 34 * Fbm(x / 210, y / 210, 4, 11u);
        const double wy = 34 * Fbm(x / 210 + 5.2, y / 210 + 1.3, 4, 23u);
        const double qx = x + wx;
        const double qy = y + wy;
        const double vx = qx + 9 * Fbm(qx / 45, qy / 45, 3, 37u);
        const double vy = qy + 9 * Fbm(qx / 45 + 3.7, qy / 45 - 2.1, 3, 41u);

        // The height is the sum of amplitude * sin(k . v + phase); only its
        // slope is needed.
        Slope out;
        for (const Wave& w : waves_) {
            const double c = w.amplitude * std::cos(w.kx * vx + w.ky * vy + w.phase);
            out.x += c * w.kx;
            out.y += c * w.ky;
        }
        out.x /= scale_;
        out.y /= scale_;
        return out;
    }

private:
    std::vector<Wave> waves_;
    double scale_ = 0;
};

int ToByte(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

QImage WaterPicture() {
    const WaterField field;
    QImage image(kWaterSize, kWaterSize, QImage::Format_RGB32);
    SetResolution(image);

    // Light from the upper left; the sky it mirrors is brighter that way.
    const double lx = -0.62;
    const double ly = -0.78;
    // The trains seldom line up, so real slopes stay far below 1; this gain
    // brings the usual ones to about 1.
    constexpr double kSlopeGain = 4.2;

    for (int y = 0; y < kWaterSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWaterSize; ++x) {
            const Slope s = field.At(x, y);
            const double slope = (s.x * lx + s.y * ly) * kSlopeGain;
            const double tilt = std::hypot(s.x, s.y) * kSlopeGain;

            // Mirror of an even sky: facets tilted towards the light are
            // bright, facets tilted away dark; steep back slopes give the
            // dark lines along the troughs, the steepest front ones the glints.
            double v = 0.52 + 0.16 * std::tanh(1.4 * slope);
            v -= 0.27 * SmoothStep(0.3, 0.9, -slope);
            v += 0.15 * SmoothStep(0.7, 1.5, slope) + 0.08 * std::max(0.0, slope - 1.5);
            v -= 0.05 * tilt;

            // Slow drift of brightness and tint over the frame, as a sky and
            // a lens give a real picture.
            const double drift = Fbm(x / 330.0, y / 330.0, 3, 53u);
            const double tint = Fbm(x / 260.0 + 7.0, y / 260.0, 2, 59u);
            v *= 1.0 + 0.22 * drift - 0.10 * (x + y) / (2.0 * kWaterSize);

            // Film grain, a little coarser than a pixel, the same in all channels
            // plus a trace of colour noise.
            const double grain = 0.6 * HashUnit(x, y, 61u)
                                 + 0.4 * ValueNoise(x / 1.7, y / 1.7, 67u);

            const double r = 40 + 150 * v + 6 * tint + 7.0 * grain
                             + 1.2 * HashUnit(x, y, 71u);
            const double g = 56 + 152 * v + 2 * tint + 7.0 * grain
                             + 1.2 * HashUnit(x, y, 73u);
            const double b = 74 + 150 * v - 5 * tint + 7.0 * grain
                             + 1.2 * HashUnit(x, y, 79u);
            line[x] = qRgb(ToByte(r), ToByte(g), ToByte(b));
        }
    }
    return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image)) {
        std::fprintf(stderr, "make-assets: JPEG writer failed: %s\n",
                     qPrintable(writer.errorString()));
        std::exit(1);
    }
    return bytes;
}

// The quality whose file comes nearest the size the window was laid out with.
QByteArray EncodeJpegNearSize(const QImage& image, qint64 target, int* chosen) {
    QByteArray best;
    for (int q = 1; q <= 100; ++q) {
        QByteArray bytes = EncodeJpeg(image, q);
        if (best.isEmpty() || std::abs(bytes.size() - target) < std::abs(best.size() - target)) {
            best = bytes;
            *chosen = q;
        }
    }
    return best;
}

QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png")) {
        std::fprintf(stderr, "make-assets: PNG writer failed\n");
        std::exit(1);
    }
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s: %lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-assets DIR\n");
        return 2;
    }
    // The JPEG writer is a plug-in, found through the application object.
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);

    CheckDrawing(kDrawing32);
    CheckDrawing(kDrawing16);
    const std::array<Drawing, 2> drawings = {kDrawing32, kDrawing16};
    WriteFile(dir + "/tap.ico", IcoBytes(drawings));

    // The desktop icons, each drawn at its own size: the two hand drawings
    // pixel for pixel, the larger sizes painted from the tap's shapes.
    struct Size { int px; QImage image; };
    const std::array<Size, 5> sizes = {{
        {16, DrawingImage(kDrawing16)},
        {32, DrawingImage(kDrawing32)},
        {48, PaintTap(48)},
        {64, PaintTap(64)},
        {128, PaintTap(128)},
    }};
    for (const Size& s : sizes) {
        WriteFile(QString("%1/icons/hicolor/%2x%2/apps/rivuly.png").arg(dir).arg(s.px),
                  PngBytes(s.image));
    }
    WriteFile(dir + "/icons/hicolor/scalable/apps/rivuly.svg", TapSvg());

    int quality = 0;
    const QByteArray jpeg = EncodeJpegNearSize(WaterPicture(), kWaterTargetBytes, &quality);
    WriteFile(dir + "/water.jpg", jpeg);
    std::printf("water.jpg quality %d\n", quality);
    return 0;
}
