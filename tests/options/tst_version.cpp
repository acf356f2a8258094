/*
 * Tests reading a four-part file version and showing the About box. Helpers build byte records in
 * which only the two version words, at offsets 48 and 52, are filled. These records are written to
 * a temporary file and checked through ReadFileVersion and FileVersionToStr. A separate test
 * checks the embedded record against the version CMake passes in. The remaining tests check the
 * About box's contents, its placement over an owner and its closing keys. InitResources runs once
 * before all tests, so the embedded record can be opened.
 */
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QtTest>

#include "options/About.h"
#include "options/Version.h"
#include "resources/Resources.h"

namespace {

// Writes v low byte first. For example, record(0, 9, …) puts 0x00000009 at offset 48 as the bytes
// 09 00 00 00.
void putWord(QByteArray& bytes, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Reads four bytes starting at `at`, the reverse of putWord; `bytes` must hold at least at + 4
// bytes.
quint32 wordAt(const QByteArray& bytes, int at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | quint8(bytes[at + i]);
  return v;
}

// Only the two words the reader looks at are filled in; the rest stays zero.
QByteArray record(quint16 major, quint16 minor, quint16 release, quint16 build, int size = 92) {
  QByteArray bytes(qMax(size, 56), '\0');
  putWord(bytes, 48, quint32(major) << 16 | minor);
  putWord(bytes, 52, quint32(release) << 16 | build);
  return bytes.left(size);
}

// The project version, as CMake passes it in.
QString projectVersion() { return QStringLiteral(VENTREL_VERSION); }

quint32 projectVersionPart(int i) { return projectVersion().split(QLatin1Char('.')).value(i).toUInt(); }

}  // namespace

class VersionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitResources(); }

  void readsFileVersionFromRecord_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("release") << record(0, 9, 11, 298) << true << "0.9.11.298";
    QTest::newRow("full 16 bits, no padding") << record(1, 0, 0, 65535) << true << "1.0.0.65535";
    QTest::newRow("all maximal") << record(65535, 65535, 65535, 65535) << true << "65535.65535.65535.65535";
    // "missing" writes no file at all, while "empty" writes a file of zero bytes; both must read
    // as all zeros.
    QTest::newRow("missing") << QByteArray() << false << "0.0.0.0";
    QTest::newRow("empty") << QByteArray() << true << "0.0.0.0";
    // Shorter than 56 bytes: what was not read counts as zero.
    QTest::newRow("short: low half of the major word") << record(7, 11, 3, 4, 50) << true << "0.11.0.0";
    // At 40 bytes neither version word is present.
    QTest::newRow("short: before the version") << record(7, 11, 3, 4, 40) << true << "0.0.0.0";
  }
  void readsFileVersionFromRecord() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // In the "missing" row this path is never created.
    const QString path = dir.filePath(QStringLiteral("1"));
    if (exists) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    TFileVersion version;
    version.Major = version.Build = 99;  // must be reset, not kept
    ReadFileVersion(version, path);
    QCOMPARE(FileVersionToStr(version), expected);
  }

  void formatsMajorFirst() {
    // Each field gets a distinct value, so any swap of the parts in the joined string would show.
    TFileVersion v;
    v.Build = 4;
    v.Release = 3;
    v.Minor = 2;
    v.Major = 1;
    QCOMPARE(FileVersionToStr(v), QStringLiteral("1.2.3.4"));
  }

  // The embedded record must be 92 bytes long. It must carry the UTF-16 key of 15 characters at
  // offset 6, and its version words must match the project version split at its dots. Called
  // without a path, ReadFileVersion must give that same version back.
  void embeddedRecordHasVersionResourceLayout() {
    QFile file(QString::fromLatin1(VersionResourcePath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 92);
    QCOMPARE(wordAt(bytes, 0) & 0xFFFF, 92u);            // wLength
    QCOMPARE(wordAt(bytes, 0) >> 16, 52u);               // wValueLength
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 6), 15),
             QStringLiteral("VS_VERSION_INFO"));
    QCOMPARE(wordAt(bytes, 40), 0xFEEF04BDu);            // signature
    QCOMPARE(wordAt(bytes, 48), projectVersionPart(0) << 16 | projectVersionPart(1));  // Major:Minor
    QCOMPARE(wordAt(bytes, 52), projectVersionPart(2) << 16 | projectVersionPart(3));  // Release:Build
    TFileVersion version;
    ReadFileVersion(version);
    QCOMPARE(FileVersionToStr(version), projectVersion());
  }

  void aboutBoxShowsNameVersionAndIcon() {
    TAboutBox box(nullptr);
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.Label1->text(), QStringLiteral("Ventrel"));
    QVERIFY(box.Label1->font().bold());
    QCOMPARE(box.Label2->text(), projectVersion());
    const QPixmap icon = box.Image1->pixmap();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(48, 48));
    QVERIFY(box.OKButton->isDefault());
    box.show();
    // Compared only after show(), once the layout has set the final size.
    QCOMPARE(box.minimumSize(), box.maximumSize());  // fixed size
  }

  // Centred over its owner, and kept on the screen when the owner stands at its edge.
  void aboutBoxIsCentredOverItsOwner() {
    QWidget owner;
    owner.resize(200, 150);
    // The owner is centred on the screen, so the box can be centred over it without reaching an
    // edge.
    owner.move(owner.screen()->availableGeometry().center() - QPoint(100, 75));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    {
      TAboutBox box(&owner);
      box.show();
      QCOMPARE(box.frameGeometry().center(), owner.frameGeometry().center());
    }
    const QRect screen = owner.screen()->availableGeometry();
    // Placed 100 px from the right and 60 px from the bottom of the available area, where centring
    // the box over the owner would push it off the screen.
    owner.move(screen.right() - 100, screen.bottom() - 60);
    TAboutBox box(&owner);
    box.show();
    QVERIFY(screen.contains(box.frameGeometry()));
  }

  void aboutBoxClosesOnEnterAndEsc_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
  }
  void aboutBoxClosesOnEnterAndEsc() {
    QFETCH(int, key);
    TAboutBox box(nullptr);
    // exec() blocks in its own event loop, so the key is queued with a zero timer and sent once
    // that loop runs.
    QTimer::singleShot(0, &box, [&] { QTest::keyClick(&box, Qt::Key(key)); });
    box.exec();
    QVERIFY(!box.isVisible());
  }
};

QTEST_MAIN(VersionTest)
#include "tst_version.moc"
