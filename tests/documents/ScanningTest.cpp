/*
 * Tests the scan path from raw scanner frames to stored documents. It covers the size and text
 * rules of scanimage, the ScanWindowLogic that prepares a JPEG again on each change, the
 * ScanSettings kept under fmScan, Scanner's conversion of raw frames and its use of the SANE test
 * backend, and the two ways a scan becomes a document row. SaneTestScanner points SANE at the test
 * data folder for one scope. The database tests build on DocumentsFixture, whose logged-in user 7
 * shows up as the last field of each rows() entry. One test reruns this program in a child process
 * because SANE reads its configuration only once per process.
 */
#include "data/Settings.h"
#include "documents/DocumentFiles.h"
#include "documents/DocumentsFixture.h"
#include "data/ServerRoutines.h"
#include "documents/ScanImage.h"
#include "documents/Scanner.h"
#include <QCoreApplication>
#include <QProcess>
#include <QImageReader>

namespace qav::test::docs {
namespace {

using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

TEST(ScanImage, SizesOfTheStoredImage)
{
    struct Case {
        QSize page;
        int step;
        const char* smallest;
        const char* text;
        QSize stored;
    };
    // Expected texts follow page * step / 10 with halves rounded to even (1600 * 5 / 10 = 800, 157
    // * 5 / 10 = 78.5 -> 78); step 10 gives the page and step 0 the smallest text. The stored
    // sizes fit one rule: a wider page takes the text's second number as its width, a taller one
    // the first number as its height, and the other side is scaled by the page ratio, cut down and
    // kept at least 1 (1600x1200 with "800x600" -> width 600, height 600 * 1200 / 1600 = 450).
    const Case cases[] = {
        {{1600, 1200}, 5, "145x109", "800x600", {600, 450}}, // text and stored size differ: the rule as it stands
        {{1200, 1600}, 5, "109x145", "600x800", {450, 600}},
        {{1000, 1000}, 5, "91x91", "500x500", {500, 500}},
        {{1600, 1200}, 10, "145x109", "1600x1200", {1600, 1200}},
        {{1600, 1200}, 0, "145x109", "145x109", {109, 81}}, // "0x0" gives the smallest text
        {{1600, 1200}, 1, "145x109", "160x120", {120, 90}},
        {{1600, 1200}, 9, "145x109", "1440x1080", {1080, 810}},
        {{157, 196}, 5, "14x18", "78x98", {62, 78}},           // 78.5 and 17.8: ties to even
        {{5, 15}, 1, "0x1", "0x2", {1, 1}},                     // never below one pixel
    };
    for (const Case& c : cases) {
        // Labels each failure with its page and step, since every case runs through the same
        // assertions.
        SCOPED_TRACE(QStringLiteral("%1x%2 step %3").arg(c.page.width()).arg(c.page.height()).arg(c.step).toStdString());
        // The expected smallest texts equal each side divided by 11 and rounded, for example 196 /
        // 11 = 17.8 -> 18.
        const QString smallest = scanimage::smallestText(c.page);
        EXPECT_EQ(smallest, QString::fromLatin1(c.smallest));
        const QString text = scanimage::resolutionText(c.page, c.step, smallest);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(scanimage::storedSize(c.page, text, c.step), c.stored);
    }
    EXPECT_EQ(scanimage::largestText({1600, 1200}), QStringLiteral("1600x1200"));
    // step 10 keeps the page's size whatever the text says
    EXPECT_EQ(scanimage::storedSize({157, 196}, QStringLiteral("800x600"), 10), QSize(157, 196));
    // Byte counts become whole kilobytes with halves going to even: 1536 / 1024 = 1.5 -> 2, 2560 /
    // 1024 = 2.5 -> 2, and 511 / 1024, just under 0.5, -> 0.
    EXPECT_EQ(scanimage::sizeText(1536), QStringLiteral("2 Kb"));
    EXPECT_EQ(scanimage::sizeText(2560), QStringLiteral("2 Kb"));
    EXPECT_EQ(scanimage::sizeText(511), QStringLiteral("0 Kb"));
}

TEST(ScanImage, TheWindowPreparesAgainOnEverySliderMove)
{
    // Coloured lines on every seventh row give the encoder detail to keep, so the JPEG's size
    // depends on the quality.
    QImage page(1600, 1200, QImage::Format_RGB888);
    page.fill(Qt::white);
    for (int y = 0; y < 1200; y += 7)
        for (int x = 0; x < 1600; ++x)
            page.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    ScanWindowLogic w;
    // Before any page the size text already reads "0 Kb", and setQuality alone prepares nothing.
    EXPECT_EQ(w.sizeText(), QStringLiteral("0 Kb"));
    w.setQuality(30);
    EXPECT_TRUE(w.prepared().isNull()) << "nothing to prepare before a scan";
    // Setting a page fills in the remembered step-5 resolution and the page's largest text, and
    // prepared() then holds the image at the stored size the rule above gives.
    w.setPage(page);
    EXPECT_EQ(w.settings.resolution, QStringLiteral("800x600"));
    EXPECT_EQ(w.settings.largest, QStringLiteral("1600x1200"));
    EXPECT_EQ(w.prepared().image.size(), QSize(600, 450));
    EXPECT_EQ(w.sizeText(), scanimage::sizeText(w.prepared().jpeg.size()));
    // Raising the quality from 30 to 95 must grow the JPEG, and the shown text follows the new
    // bytes after each change.
    const qint64 at30 = w.prepared().jpeg.size();
    w.setQuality(95);
    EXPECT_GT(w.prepared().jpeg.size(), at30);
    EXPECT_EQ(w.sizeText(), scanimage::sizeText(w.prepared().jpeg.size()));
    // Each setStep recomputes the resolution text: step 10 gives the full page and step 0 the
    // smallest text, whose decoded JPEG is 109x81, as in the table.
    w.setStep(10);
    EXPECT_EQ(w.settings.resolution, QStringLiteral("1600x1200"));
    EXPECT_EQ(w.prepared().image.size(), QSize(1600, 1200));
    w.setStep(0);
    EXPECT_EQ(w.settings.resolution, QStringLiteral("145x109"));
    EXPECT_EQ(QImage::fromData(w.prepared().jpeg).size(), QSize(109, 81));
}

TEST(ScanImage, SettingsAreRememberedUnderFmScanWithTheirDefaults)
{
    // Expects nothing saved yet in this process's settings store, so load() gives the defaults;
    // save() then writes every field and a fresh load() reads them back.
    ScanSettings s = ScanSettings::load();
    EXPECT_EQ(s.quality, 30);
    EXPECT_EQ(s.step, 5);
    EXPECT_EQ(s.resolution, QStringLiteral("800x600"));
    EXPECT_EQ(s.smallest, QStringLiteral("0x0"));
    EXPECT_EQ(s.largest, QStringLiteral("1600x1200"));
    EXPECT_EQ(s.scanner, 0);
    s.quality = 80;
    s.step = 10;
    s.scanner = 1;
    s.resolution = QStringLiteral("157x196");
    s.save();
    const ScanSettings again = ScanSettings::load();
    EXPECT_EQ(again.quality, 80);
    EXPECT_EQ(again.step, 10);
    EXPECT_EQ(again.scanner, 1);
    EXPECT_EQ(again.resolution, QStringLiteral("157x196"));
    EXPECT_TRUE(Settings::contains(QStringLiteral("fmScan"), QStringLiteral("Quality")));
}

TEST(ScanImage, RawFramesOfEveryDepth)
{
    // grey 1 bit: a set bit is black; 8 bit as is; 16 bit by its high byte (native order)
    const QImage g1 = Scanner::frameToImage(0, 1, 10, 2, 1, QByteArray("\x80\x40", 2));
    // Going by the cases, the arguments are frame kind (0 grey, 1 colour), bits per sample, pixels
    // per line, bytes per line, line count and the raw bytes; the 1-bit line spans 10 pixels in 2
    // bytes, so pixel 9 comes from the second byte.
    EXPECT_EQ(qGray(g1.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(g1.pixel(1, 0)), 255);
    EXPECT_EQ(qGray(g1.pixel(9, 0)), 0);
    // A line count of -1 takes as many whole lines as the data holds: 5 bytes at 2 per line make 2
    // lines, and the odd byte is dropped.
    const QImage g8 = Scanner::frameToImage(0, 8, 2, 2, -1, QByteArray("\x10\x20\x30\x40\x50", 5));
    EXPECT_EQ(g8.size(), QSize(2, 2)) << "unknown line count: the whole lines read";
    EXPECT_EQ(qGray(g8.pixel(1, 1)), 0x40);
    // The samples are built from native quint16 values, so each high byte is the same whichever
    // byte order the machine uses.
    quint16 two[2] = {0x1234, 0xabcd};
    const QImage g16 = Scanner::frameToImage(0, 16, 2, 4, 1, QByteArray(reinterpret_cast<const char*>(two), 4));
    EXPECT_EQ(qGray(g16.pixel(0, 0)), 0x12);
    EXPECT_EQ(qGray(g16.pixel(1, 0)), 0xab);
    // Colour frames carry three samples per pixel, one byte each at depth 8.
    const QImage c8 = Scanner::frameToImage(1, 8, 1, 3, 1, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(c8.pixel(0, 0), qRgb(1, 2, 3));
    const QImage c1 = Scanner::frameToImage(1, 1, 2, 1, 1, QByteArray("\xa0", 1)); // 101 000
    EXPECT_EQ(c1.pixel(0, 0), qRgb(255, 0, 255));
    EXPECT_EQ(c1.pixel(1, 0), qRgb(0, 0, 0));
    // Depth 4, frame kind 2, and data shorter than one line with an unknown count are each refused
    // with ScanError instead of an image.
    EXPECT_THROW(Scanner::frameToImage(0, 4, 2, 1, 1, QByteArray("\x00", 1)), ScanError);
    EXPECT_THROW(Scanner::frameToImage(2, 8, 2, 2, 1, QByteArray("\x00\x00", 2)), ScanError);
    EXPECT_THROW(Scanner::frameToImage(0, 8, 2, 2, -1, QByteArray("\x00", 1)), ScanError);
}

// Points SANE at the test folder holding dll.conf ("test") and a copy of test.conf.
class SaneTestScanner {
public:
    // Keeps the current SANE_CONFIG_DIR and sets the given folder for this object's lifetime; the
    // destructor writes the kept value back.
    explicit SaneTestScanner(const QString& dir = QStringLiteral(QAV_TEST_DATA_DIR "/sane"))
        : m_old(qgetenv("SANE_CONFIG_DIR"))
    {
        qputenv("SANE_CONFIG_DIR", dir.toLocal8Bit());
    }
    ~SaneTestScanner() { qputenv("SANE_CONFIG_DIR", m_old); }

private:
    // The variable's value before construction; qgetenv gives an empty array when it was unset.
    QByteArray m_old;
};

TEST(SaneScanner, ListsTheTestDevicesAndScansOnePageOfEachFrameKind)
{
    SaneTestScanner sane;
    Scanner scanner;
    // The index passed to scanPage below selects from this list.
    const QList<Scanner::Source> s = scanner.sources();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].label, QStringLiteral("frontend-tester (test:0)")) << "two devices share one model name";
    EXPECT_EQ(s[1].label, QStringLiteral("frontend-tester (test:1)"));

    int calls = 0, lastLine = 0, total = 0;
    // The progress callback gets the current line and the total; for a page of known height the
    // last call reports 196 of 196.
    const QImage grey = scanner.scanPage(0, [&](int line, int all) {
        ++calls;
        lastLine = line;
        total = all;
    });
    EXPECT_EQ(grey.size(), QSize(157, 196));
    EXPECT_EQ(qGray(grey.pixel(10, 10)), 0) << "the test picture is solid black";
    EXPECT_GT(calls, 0);
    EXPECT_EQ(lastLine, 196);
    EXPECT_EQ(total, 196);

    struct Case {
        const char* mode;
        int depth;
        bool hand;
    };
    // Every mode and depth combination on device 1 must give a white image; only the hand-scanner
    // case, whose total is -1, is not held to 157x196.
    for (const Case& c : {Case{"Color", 8, false}, Case{"Color", 16, false}, Case{"Color", 1, false},
                          Case{"Gray", 16, false}, Case{"Gray", 1, false}, Case{"Gray", 8, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.mode)).arg(c.depth).arg(c.hand).toStdString());
        scanner.options = {{"mode", QString::fromLatin1(c.mode)}, {"depth", c.depth}, {"hand-scanner", c.hand},
                           {"test-picture", QStringLiteral("Solid white")}};
        total = 0;
        const QImage img = scanner.scanPage(1, [&](int, int all) { total = all; });
        ASSERT_FALSE(img.isNull());
        EXPECT_GT(img.height(), 0);
        EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));
        if (c.hand)
            EXPECT_EQ(total, -1) << "a hand scanner does not know its height";
        else
            EXPECT_EQ(img.size(), QSize(157, 196));
    }

    // a device that fails while reading: its reason in words; after a reload it scans again
    scanner.options = {{"read-return-value", QStringLiteral("SANE_STATUS_JAMMED")}};
    // The read failure must arrive as a ScanError whose text() is the user-facing message for a
    // jam; reaching ADD_FAILURE means nothing was thrown.
    try {
        scanner.scanPage(0);
        ADD_FAILURE() << "no error";
    } catch (const ScanError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Skenuoti nepavyko: skeneryje užstrigo popierius."));
    }
    // An option the device doesn't have also throws; after the options are cleared and unload()
    // runs, the same Scanner must load again and scan the default 157x196 page.
    scanner.options = {{"no-such-option", 1}};
    EXPECT_THROW(scanner.scanPage(0), ScanError);
    scanner.options.clear();
    scanner.unload();
    EXPECT_EQ(scanner.scanPage(0).size(), QSize(157, 196));
}

// Reads a document's stored bytes through priedas_gauti, which is where both scan paths put them.
class ScanningDb : public DocumentsFixture {
protected:
    // The stored bytes of a document.
    QByteArray lastBytes(qint64 id) { return priedas_gauti(db(), id); }
};

TEST_F(ScanningDb, DirectScanStoresOneMaketasJpegWithTheRememberedValues)
{
    SaneTestScanner sane;
    Scanner scanner;
    // refresh() after setOwner loads the owner's list, so docs->list can be checked against the
    // new id below.
    docs->setOwner(AttachedDocuments::OrderDetail, 11);
    docs->refresh();

    // the defaults: step 5 on the remembered "800x600"
    const std::optional<qint64> id = docs->scanDirect(scanner);
    ASSERT_TRUE(id) << dialogs.texts().join(u'\n').toStdString();
    QByteArray jpeg = lastBytes(*id);
    QImage img = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(img.isNull());
    // Portrait page 157x196 with "800x600": height 800 and width 157 * 800 / 196 = 640.8, cut to
    // 640, the same rule storedSize follows in the table.
    EXPECT_EQ(img.size(), QSize(157 * 800 / 196, 800)) << "a page narrower than high takes A as its height";
    // One row of kind 1 for owner 11: the name maketas.jpg, the size text of the stored bytes,
    // type 1 and user 7.
    EXPECT_EQ(rows(1, 11), QStringList{QStringLiteral("maketas.jpg|%1|1|7").arg(scanimage::sizeText(jpeg.size()))});
    EXPECT_EQ(docs->list.asInt64(QStringLiteral("id")), *id);

    // step 10 keeps the scanned size; the feeder source still gives one document
    ScanSettings s = ScanSettings::load();
    // scanDirect reads the saved settings, so step 10 and device 1 apply to the next call without
    // touching the Scanner object.
    s.step = 10;
    s.scanner = 1;
    s.save();
    // With the feeder source set, the call still adds exactly one row.
    scanner.options = {{"source", QStringLiteral("Automatic Document Feeder")}};
    const std::optional<qint64> id2 = docs->scanDirect(scanner);
    ASSERT_TRUE(id2);
    jpeg = lastBytes(*id2);
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(157, 196));
    EXPECT_EQ(rows(1, 11).size(), 2);
    EXPECT_EQ(rows(1, 11)[1], QStringLiteral("maketas.jpg|%1|1|7").arg(scanimage::sizeText(jpeg.size())));
    // result() now matches the owner's two documents, and no dialog was raised along the way.
    EXPECT_EQ(docs->result(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

const QString kNoScanner = QStringLiteral("Skenavimo įranga nesuinstaliuota arba skeneris neprijungtas.");

TEST_F(ScanningDb, ARememberedIndexOutsideTheListIsTheNoScannerError)
{
    SaneTestScanner sane;
    Scanner scanner;
    docs->setOwner(AttachedDocuments::Client, 2);
    docs->refresh();
    // -1 and 2 both fall outside the two listed devices; each saved index makes scanDirect return
    // nothing with the same error, and no row is written.
    for (int index : {-1, 2}) {
        ScanSettings s;
        s.scanner = index;
        s.save();
        EXPECT_FALSE(docs->scanDirect(scanner));
    }
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, kNoScanner}, {Kind::Error, kNoScanner}}));
    EXPECT_EQ(rows(2, 2), QStringList());
}

// SANE reads its configuration folder once per process: a scanner-less configuration is
// tried in a process of its own (the test program run again on the test below).
TEST_F(ScanningDb, AnEmptyScannerListIsTheNoScannerError)
{
    // Child run only: the empty dll.conf leaves no devices, so scanDirect shows the no-scanner
    // error once and writes nothing.
    if (qEnvironmentVariableIsSet("QAV_TEST_SANE_EMPTY")) {
        Scanner scanner;
        EXPECT_TRUE(scanner.sources().isEmpty());
        docs->setOwner(AttachedDocuments::Client, 2);
        docs->refresh();
        EXPECT_FALSE(docs->scanDirect(scanner));
        EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, kNoScanner}}));
        EXPECT_EQ(rows(2, 2), QStringList());
        return;
    }
    // An empty dll.conf in a temporary folder gives SANE a configuration that names no backends.
    QTemporaryDir empty;
    QFile conf(empty.filePath(QStringLiteral("dll.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QAV_TEST_SANE_EMPTY"), QStringLiteral("1"));
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), empty.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program filtered to this one test, with the marker variable set
    // so that it takes the branch above; its merged output is kept for the failure message.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScanningDb.AnEmptyScannerListIsTheNoScannerError")});
    // Waits up to two minutes; a pass needs exit code 0 and gtest's line reporting one passed
    // test.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST_F(ScanningDb, SettingsModeStoresThePreparedJpegWhoseSizeWasShown)
{
    SaneTestScanner sane;
    Scanner scanner;
    docs->setOwner(AttachedDocuments::Client, 2);
    docs->refresh();
    // The settings-window path: the prepared JPEG and its shown size text go to addScan as they
    // are, so the stored bytes and the dydis field must match exactly.
    ScanWindowLogic w;
    w.setPage(scanner.scanPage(0));
    w.setQuality(60);
    const QString shown = w.sizeText();
    const std::optional<qint64> id = docs->addScan(w.prepared().jpeg, QStringLiteral("dokumentas.jpg"), shown);
    ASSERT_TRUE(id);
    EXPECT_EQ(lastBytes(*id), w.prepared().jpeg);
    EXPECT_EQ(rows(2, 2), QStringList{QStringLiteral("dokumentas.jpg|%1|1|7").arg(shown)});

    // storing fails: the picture-dialog name stays empty
    useDocumentsFolder();
    // useDocumentsFolder switched storage to this folder on disk; deleting the folder makes the
    // next store fail.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    dialogs.clear();
    EXPECT_FALSE(docs->addScan(w.prepared().jpeg, QStringLiteral("dokumentas.jpg"), shown));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, QStringLiteral("Nepavyko priskirti ''")}}));
}

} // namespace
} // namespace qav::test::docs
