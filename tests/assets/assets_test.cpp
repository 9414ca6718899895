// The committed pictures in assets/: the file formats the window relies on,
// and what the pictures must show.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <utility>
#include <vector>

namespace {

QByteArray ReadAsset(const QString& name) {
    QFile file(QStringLiteral(RIVULY_ASSETS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

unsigned U8(const QByteArray& b, qsizetype at) { return static_cast<unsigned char>(b.at(at)); }
unsigned Be16(const QByteArray& b, qsizetype at) { return U8(b, at) << 8 | U8(b, at + 1); }
unsigned Le16(const QByteArray& b, qsizetype at) { return U8(b, at) | U8(b, at + 1) << 8; }
std::uint32_t Le32(const QByteArray& b, qsizetype at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// The start-of-frame segment of a JPEG, and which kind it was.
struct Frame {
    unsigned marker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
    unsigned precision = 0;
    unsigned height = 0, width = 0;
    std::vector<unsigned> componentIds;
};

// Walks the marker segments up to the first frame header; marker 0 if the
// file has none or is cut short.
Frame FindFrame(const QByteArray& jpeg) {
    Frame frame;
    if (jpeg.size() < 4 || Be16(jpeg, 0) != 0xFFD8)
        return frame;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && U8(jpeg, at) == 0xFF) {
        const unsigned marker = U8(jpeg, at + 1);
        const unsigned length = Be16(jpeg, at + 2);
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4
                             && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (at + 10 > jpeg.size())
                return frame;
            frame.marker = marker;
            frame.precision = U8(jpeg, at + 4);
            frame.height = Be16(jpeg, at + 5);
            frame.width = Be16(jpeg, at + 7);
            const unsigned count = U8(jpeg, at + 9);
            for (unsigned c = 0; c < count && at + 10 + 3 * c < jpeg.size(); ++c)
                frame.componentIds.push_back(U8(jpeg, at + 10 + 3 * c));
            return frame;
        }
        at += 2 + length;
    }
    return frame;
}

QImage DesktopIcon(int size) {
    return QImage(QStringLiteral(RIVULY_ASSETS_DIR "/icons/hicolor/%1x%1/apps/rivuly.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

double Luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// The standard 16-colour palette, as icon files store it (B, G, R, 0).
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

struct IconImage {
    int size = 0;
    std::vector<int> index;       // palette index, row 0 at the top
    std::vector<bool> transparent;
};

// Reads one 4 bpp image of the icon file by hand, bottom-up rows.
IconImage DecodeIconImage(const QByteArray& ico, qsizetype at, int size) {
    IconImage image;
    image.size = size;
    image.index.resize(size * size);
    image.transparent.resize(size * size);
    const qsizetype xorRow = (size * 4 + 31) / 32 * 4;
    const qsizetype andRow = (size + 31) / 32 * 4;
    const qsizetype xorAt = at + 40 + 64;
    const qsizetype andAt = xorAt + xorRow * size;
    for (int y = 0; y < size; ++y) {
        const int stored = size - 1 - y;
        for (int x = 0; x < size; ++x) {
            const unsigned byte = U8(ico, xorAt + stored * xorRow + x / 2);
            image.index[y * size + x] = x % 2 == 0 ? byte >> 4 : byte & 0xF;
            const unsigned mask = U8(ico, andAt + stored * andRow + x / 8);
            image.transparent[y * size + x] = (mask & (0x80u >> (x % 8))) != 0;
        }
    }
    return image;
}

} // namespace

class AssetsTest : public QObject {
    Q_OBJECT

private slots:
    void waterIsBaselineJpeg();
    void waterDecodes();
    void waterLooksLikeBlueGreyWater();
    void waterKeepsOverlaysReadable();
    void icoLayout();
    void icoImageHeaders_data();
    void icoImageHeaders();
    void icoMasksAndDrawing_data();
    void icoMasksAndDrawing();
    void qtReadsBothIconImages();
    void desktopIconsMatchTheDrawing_data();
    void desktopIconsMatchTheDrawing();
    void largeIconsDrawnAtTheirSize_data();
    void largeIconsDrawnAtTheirSize();
    void scalableIcon();
    void desktopEntry();
};

void AssetsTest::waterIsBaselineJpeg() {
    const QByteArray jpeg = ReadAsset("water.jpg");
    QVERIFY(!jpeg.isEmpty());
    // The window was laid out around a picture of 79,206 bytes.
    QVERIFY2(std::abs(jpeg.size() - 79206) <= 79206 * 4 / 100,
             qPrintable(QString::number(jpeg.size())));
    QCOMPARE(Be16(jpeg, jpeg.size() - 2), 0xFFD9u);

    const Frame frame = FindFrame(jpeg);
    QCOMPARE(frame.marker, 0xC0u);  // baseline DCT, not progressive (0xC2)
    QCOMPARE(frame.precision, 8u);
    QCOMPARE(frame.width, 804u);
    QCOMPARE(frame.height, 804u);
    QCOMPARE(frame.componentIds, (std::vector<unsigned>{1, 2, 3}));  // Y, Cb, Cr
    QVERIFY(!jpeg.contains(QByteArray::fromHex("ffc2")));
}

void AssetsTest::waterDecodes() {
    QImageReader reader(QStringLiteral(RIVULY_ASSETS_DIR "/water.jpg"));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(804, 804));
    QVERIFY(!image.hasAlphaChannel());
    QVERIFY(!image.isGrayscale());
}

void AssetsTest::waterLooksLikeBlueGreyWater() {
    const QImage image(QStringLiteral(RIVULY_ASSETS_DIR "/water.jpg"));
    QVERIFY(!image.isNull());

    std::vector<double> luma;
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            luma.push_back(Luma(c));
        }
    }
    const double n = static_cast<double>(luma.size());
    r /= n;
    g /= n;
    b /= n;
    // Blue-grey: blue leads, but the colour stays near grey.
    QVERIFY2(b > g && g > r, qPrintable(QString("%1 %2 %3").arg(r).arg(g).arg(b)));
    QVERIFY2(b - r < 60, qPrintable(QString("%1 %2").arg(r).arg(b)));

    // Ripple lines: a real share of the picture is clearly darker than the
    // middle tone, and lighter glints stand above it.
    std::sort(luma.begin(), luma.end());
    const double p5 = luma[luma.size() * 5 / 100];
    const double median = luma[luma.size() / 2];
    const double p99 = luma[luma.size() * 99 / 100];
    QVERIFY2(median - p5 > 25, qPrintable(QString("%1 %2").arg(p5).arg(median)));
    QVERIFY2(p99 - median > 20, qPrintable(QString("%1 %2").arg(median).arg(p99)));

    // Edge to edge: every 100 px band along each border is water of the same
    // tone as the whole, no frame, vignette to black or blank strip.
    const double mean = std::accumulate(luma.begin(), luma.end(), 0.0) / n;
    for (int band = 0; band < 8; ++band) {
        const std::array<QRect, 4> strips = {
            QRect(band * 100, 0, 100, 8), QRect(band * 100, 796, 100, 8),
            QRect(0, band * 100, 8, 100), QRect(796, band * 100, 8, 100)};
        for (const QRect& strip : strips) {
            double sum = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    sum += Luma(image.pixel(x, y));
            const double stripMean = sum / (strip.width() * strip.height());
            QVERIFY2(std::abs(stripMean - mean) < 30,
                     qPrintable(QString("strip at %1,%2: %3 against %4")
                                    .arg(strip.x()).arg(strip.y()).arg(stripMean).arg(mean)));
        }
    }
}

void AssetsTest::waterKeepsOverlaysReadable() {
    const QImage image(QStringLiteral(RIVULY_ASSETS_DIR "/water.jpg"));
    QVERIFY(!image.isNull());
    // Over the visible part of the picture the tone stays in the middle range,
    // so that black shadows and bright tails both stand out, and the yellow
    // wall caption at 652, 272 has a darker ground than itself.
    double sum = 0, sumSq = 0;
    const QRect visible(0, 0, 713, 627);
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const double l = Luma(image.pixel(x, y));
            sum += l;
            sumSq += l * l;
        }
    }
    const double n = visible.width() * visible.height();
    const double mean = sum / n;
    const double deviation = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    QVERIFY2(mean > 90 && mean < 170, qPrintable(QString::number(mean)));
    QVERIFY2(deviation > 8 && deviation < 45, qPrintable(QString::number(deviation)));

    const double yellow = Luma(qRgb(255, 255, 0));
    double caption = 0;
    const QRect label(652, 272, 33, 13);
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            caption = std::max(caption, Luma(image.pixel(x, y)));
    QVERIFY2(yellow - caption > 25, qPrintable(QString::number(caption)));
}

void AssetsTest::icoLayout() {
    const QByteArray ico = ReadAsset("tap.ico");
    QCOMPARE(ico.size(), 1078);
    QCOMPARE(Le16(ico, 0), 0u);  // reserved
    QCOMPARE(Le16(ico, 2), 1u);  // icon, not cursor
    QCOMPARE(Le16(ico, 4), 2u);  // two images

    struct Entry { unsigned size; std::uint32_t bytes, offset; };
    const std::array<Entry, 2> expected = {{{32, 744, 38}, {16, 296, 782}}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const qsizetype at = 6 + 16 * static_cast<qsizetype>(k);
        QCOMPARE(U8(ico, at), expected[k].size);      // width
        QCOMPARE(U8(ico, at + 1), expected[k].size);  // height
        QCOMPARE(U8(ico, at + 2), 16u);               // colours
        QCOMPARE(U8(ico, at + 3), 0u);
        QCOMPARE(Le16(ico, at + 4), 1u);              // planes
        QCOMPARE(Le16(ico, at + 6), 4u);              // bits a pixel
        QCOMPARE(Le32(ico, at + 8), expected[k].bytes);
        QCOMPARE(Le32(ico, at + 12), expected[k].offset);
    }
}

void AssetsTest::icoImageHeaders_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bitmapBytes");
    QTest::newRow("32 px") << 38 << 32 << 32 * 16 + 32 * 4;
    QTest::newRow("16 px") << 782 << 16 << 16 * 8 + 16 * 4;
}

void AssetsTest::icoImageHeaders() {
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(int, bitmapBytes);
    const QByteArray ico = ReadAsset("tap.ico");
    QCOMPARE(ico.size(), 1078);

    QCOMPARE(Le32(ico, offset), 40u);                                   // biSize
    QCOMPARE(Le32(ico, offset + 4), static_cast<std::uint32_t>(size));  // biWidth
    QCOMPARE(Le32(ico, offset + 8), static_cast<std::uint32_t>(2 * size));  // colour + mask
    QCOMPARE(Le16(ico, offset + 12), 1u);                               // biPlanes
    QCOMPARE(Le16(ico, offset + 14), 4u);                               // biBitCount
    QCOMPARE(Le32(ico, offset + 16), 0u);                               // uncompressed
    QCOMPARE(Le32(ico, offset + 20), static_cast<std::uint32_t>(bitmapBytes));
    // The header, palette and bitmaps fill the image's bytes exactly.
    QCOMPARE(40 + 64 + bitmapBytes, static_cast<int>(Le32(ico, 6 + (size == 32 ? 0 : 16) + 8)));

    for (int i = 0; i < 16; ++i) {
        const qsizetype at = offset + 40 + 4 * i;
        const std::uint32_t rgb = U8(ico, at + 2) << 16 | U8(ico, at + 1) << 8 | U8(ico, at);
        QCOMPARE(rgb, kPalette[static_cast<std::size_t>(i)]);
        QCOMPARE(U8(ico, at + 3), 0u);
    }
}

void AssetsTest::icoMasksAndDrawing_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::newRow("32 px") << 38 << 32;
    QTest::newRow("16 px") << 782 << 16;
}

void AssetsTest::icoMasksAndDrawing() {
    QFETCH(int, offset);
    QFETCH(int, size);
    const QByteArray ico = ReadAsset("tap.ico");
    QCOMPARE(ico.size(), 1078);
    const IconImage image = DecodeIconImage(ico, offset, size);

    int opaque = 0;
    for (int i = 0; i < size * size; ++i) {
        if (image.transparent[i])
            QCOMPARE(image.index[i], 0);  // masked pixels carry black
        else
            ++opaque;
    }
    // A tap on a transparent ground, not a filled square or an empty one.
    QVERIFY2(opaque > size * size / 5 && opaque < size * size * 4 / 5,
             qPrintable(QString::number(opaque)));

    auto rowHas = [&](int y0, int y1, std::initializer_list<int> colours) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < size; ++x)
                if (!image.transparent[y * size + x]
                    && std::find(colours.begin(), colours.end(), image.index[y * size + x])
                           != colours.end())
                    return true;
        return false;
    };
    constexpr int kRed = 9, kLightGrey = 7, kDarkGrey = 8, kCyan = 14, kWhite = 15;
    QVERIFY(rowHas(0, size / 4, {kRed}));                     // the handle on top
    QVERIFY(rowHas(0, size / 4, {kWhite}));
    QVERIFY(rowHas(size / 4, size * 3 / 4, {kLightGrey}));   // the grey body
    QVERIFY(rowHas(size / 4, size * 3 / 4, {kDarkGrey}));
    QVERIFY(rowHas(size - 1, size, {kCyan}));                // water reaches the bottom edge
    QVERIFY(rowHas(size - 1, size, {kWhite}));
    QVERIFY(!rowHas(size * 3 / 4, size, {kRed}));            // the handle is only on top
}

void AssetsTest::qtReadsBothIconImages() {
    QImageReader reader(QStringLiteral(RIVULY_ASSETS_DIR "/tap.ico"));
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 2);
    const QByteArray ico = ReadAsset("tap.ico");
    QCOMPARE(ico.size(), 1078);

    const std::array<std::pair<int, int>, 2> images = {{{32, 38}, {16, 782}}};
    for (int k = 0; k < 2; ++k) {
        QVERIFY(reader.jumpToImage(k));
        const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
        const auto [size, offset] = images[static_cast<std::size_t>(k)];
        QCOMPARE(read.size(), QSize(size, size));
        // Qt sees the same pixels and the same transparency as the bytes say.
        const IconImage mine = DecodeIconImage(ico, offset, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb c = read.pixel(x, y);
                const int i = y * size + x;
                if (mine.transparent[i]) {
                    QCOMPARE(qAlpha(c), 0);
                } else {
                    QCOMPARE(qAlpha(c), 255);
                    QCOMPARE(c & 0xFFFFFFu,
                             kPalette[static_cast<std::size_t>(mine.index[i])]);
                }
            }
        }
    }
}

void AssetsTest::desktopIconsMatchTheDrawing_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

// The two small icons are the hand drawings of the icon file, pixel for pixel.
void AssetsTest::desktopIconsMatchTheDrawing() {
    QFETCH(int, size);
    const QImage png = DesktopIcon(size);
    QCOMPARE(png.size(), QSize(size, size));

    const QByteArray ico = ReadAsset("tap.ico");
    QCOMPARE(ico.size(), 1078);
    const IconImage source = DecodeIconImage(ico, size == 32 ? 38 : 782, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int i = y * size + x;
            const QRgb c = png.pixel(x, y);
            if (source.transparent[i]) {
                QCOMPARE(qAlpha(c), 0);
            } else {
                QCOMPARE(qAlpha(c), 255);
                QCOMPARE(c & 0xFFFFFFu, kPalette[static_cast<std::size_t>(source.index[i])]);
            }
        }
    }
}

void AssetsTest::largeIconsDrawnAtTheirSize_data() {
    QTest::addColumn<int>("size");
    for (int size : {48, 64, 128}) QTest::newRow(qPrintable(QString::number(size))) << size;
}

// The larger icons are painted at their own size: smooth edges, not the
// blocks of the 32 px drawing blown up, and the same tap in the same places.
void AssetsTest::largeIconsDrawnAtTheirSize() {
    QFETCH(int, size);
    const QImage png = DesktopIcon(size);
    QCOMPARE(png.size(), QSize(size, size));

    int soft = 0;        // partly transparent: anti-aliased edges
    int unlikeBlowUp = 0; // differs from the 32 px drawing under it
    const QByteArray ico = ReadAsset("tap.ico");
    const IconImage drawing = DecodeIconImage(ico, 38, 32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = png.pixel(x, y);
            soft += qAlpha(c) > 0 && qAlpha(c) < 255;
            const int i = (y * 32 / size) * 32 + x * 32 / size;
            const QRgb blownUp = drawing.transparent[i] ? 0u : 0xFF000000u | kPalette[drawing.index[i]];
            unlikeBlowUp += c != blownUp;
        }
    }
    QVERIFY2(soft > size, qPrintable(QString::number(soft)));
    QVERIFY2(unlikeBlowUp > size * size / 20, qPrintable(QString::number(unlikeBlowUp)));

    // Where the parts of the tap are, in quarters of the icon.
    const auto share = [&](QRect quarterBox, auto test) {
        const QRect box(quarterBox.x() * size / 4, quarterBox.y() * size / 4,
                        quarterBox.width() * size / 4, quarterBox.height() * size / 4);
        int hits = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) hits += test(png.pixel(x, y));
        return double(hits) / (box.width() * box.height());
    };
    const auto red = [](QRgb c) { return qAlpha(c) == 255 && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto grey = [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 100 && qRed(c) < 230;
    };
    const auto cyan = [](QRgb c) { return qAlpha(c) == 255 && qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200; };
    const auto clear = [](QRgb c) { return qAlpha(c) == 0; };
    QVERIFY(share({0, 0, 4, 1}, red) > 0.1);    // the handle on top
    QVERIFY(share({0, 1, 4, 3}, red) == 0);     // and nowhere else
    QVERIFY(share({1, 1, 2, 2}, grey) > 0.3);   // the grey body in the middle
    QVERIFY(share({3, 3, 1, 1}, cyan) > 0.25);  // water at the bottom right
    QVERIFY(share({0, 3, 2, 1}, clear) > 0.95); // nothing at the bottom left
}

// The scalable icon: an SVG document of the tap in its 32-unit frame, in the
// colours of the drawing.
void AssetsTest::scalableIcon() {
    const QByteArray svg = ReadAsset("icons/hicolor/scalable/apps/rivuly.svg");
    QVERIFY(!svg.isEmpty());
    QXmlStreamReader xml(svg);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("svg"));
    QCOMPARE(xml.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(xml.attributes().value("viewBox"), QStringLiteral("0 0 32 32"));
    QStringList fills;
    int paths = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("path")) {
            ++paths;
            QVERIFY(xml.attributes().value("d").startsWith(QStringLiteral("M")));
            fills << xml.attributes().value("fill").toString();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(paths >= 10);
    for (const char* colour : {"#ff0000", "#c0c0c0", "#00ffff", "#ffffff"})
        QVERIFY2(fills.contains(QString::fromLatin1(colour)), colour);
}

void AssetsTest::desktopEntry() {
    const QString entry = QString::fromUtf8(ReadAsset("rivuly.desktop"));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    const QStringList lines = entry.split('\n');
    for (const char* line : {"Type=Application", "Name=Rivuly", "Exec=rivuly", "Icon=rivuly",
                             "Categories=Game;Amusement;"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    QVERIFY(lines.contains(QStringLiteral("Name[ru]=Ривулы")));
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const QString& l) { return l.startsWith("Comment[ru]="); }));
}

QTEST_GUILESS_MAIN(AssetsTest)
#include "assets_test.moc"
