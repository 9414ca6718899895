// make-assets, run into a fresh folder, remakes the committed pictures.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// rule out emptiness themselves.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Exit status of make-assets with the given arguments.
int RunMakeAssets(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MAKE_ASSETS), arguments);
    // The limit is in milliseconds, so two minutes. A program that fails to start, runs too long
    // or crashes gives -1, which matches none of the statuses expected here (0, 1 and 2), so the
    // calling test fails.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Paths relative to both the committed assets folder and the output folder, so one name finds both
// copies.
const QStringList kIcons = {
    "icons/hicolor/16x16/apps/rivuly.png", "icons/hicolor/32x32/apps/rivuly.png",
    "icons/hicolor/48x48/apps/rivuly.png", "icons/hicolor/64x64/apps/rivuly.png",
    "icons/hicolor/128x128/apps/rivuly.png", "icons/hicolor/scalable/apps/rivuly.svg",
};

} // namespace

class MakeAssetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void remakesTheIconBytes_data();
    void remakesTheIconBytes();
    void remakesTheWaterPicture();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    // Filled once by initTestCase, which Qt Test runs before the other slots; if that fails, they
    // are skipped. The folder is deleted with this object.
    QTemporaryDir out_;
};

void MakeAssetsTest::initTestCase() {
    QVERIFY(out_.isValid());
    QCOMPARE(RunMakeAssets({out_.path()}), 0);
}

void MakeAssetsTest::remakesTheIconBytes_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("tap.ico") << QStringLiteral("tap.ico");
    for (const QString& icon : kIcons)
        QTest::newRow(qPrintable(icon)) << icon;
}

void MakeAssetsTest::remakesTheIconBytes() {
    QFETCH(QString, name);
    const QByteArray committed = ReadFile(QStringLiteral(RIVULY_ASSETS_DIR "/") + name);
    const QByteArray made = ReadFile(out_.filePath(name));
    // Without this, two unreadable files would both come back empty and compare equal.
    QVERIFY(!committed.isEmpty());
    QCOMPARE(made.size(), committed.size());
    QVERIFY(made == committed);
}

// The JPEG encoder may lay out its bytes differently from one library
// version to the next, so the picture is compared as decoded pixels.
void MakeAssetsTest::remakesTheWaterPicture() {
    const QImage committed(QStringLiteral(RIVULY_ASSETS_DIR "/water.jpg"));
    const QImage made(out_.filePath("water.jpg"));
    QVERIFY(!committed.isNull());
    QVERIFY(!made.isNull());
    QCOMPARE(made.size(), committed.size());
    // QImage equality also depends on the pixel format, so both sides are brought to the same one
    // first.
    QCOMPARE(made.convertToFormat(QImage::Format_RGB32),
             committed.convertToFormat(QImage::Format_RGB32));
}

void MakeAssetsTest::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("no folder") << QStringList{} << 2;
    QTest::newRow("two folders") << QStringList{"a", "b"} << 2;
    // MAKE_ASSETS is the program itself, a regular file, so no folder can be made beneath it. The
    // argument count is right here, hence status 1 and not the 2 of the rows above.
    QTest::newRow("folder under a file") << QStringList{QStringLiteral(MAKE_ASSETS "/out")} << 1;
}

void MakeAssetsTest::refusesBadArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QCOMPARE(RunMakeAssets(arguments), status);
}

QTEST_GUILESS_MAIN(MakeAssetsTest)
#include "make_assets_test.moc"
