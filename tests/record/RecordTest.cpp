// The measurement record: its start values, the interval it carries between runs in the profile, and the
// record file: exact bytes, round trip, and refused files that must leave the record untouched.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FileSystemFaults.h"
#include "LittleEndian.h"
#include "ProfileSandbox.h"
#include "RecordFile.h"
#include "TestZorDoc.h"

namespace {

// Serialises the record into memory with the same Store that takes any device. QBuffer opened
// without an array writes into its own, and data() hands that out as a value that outlives the
// buffer.
QByteArray Bytes(const CTestZorDoc& doc) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.Store(buffer);
    return buffer.data();
}

// Decodes eight bytes at a byte offset as a little-endian double. There is no bounds check, so the
// caller needs offset + 8 <= bytes.size(); the tests check the size first.
double DoubleAt(const QByteArray& bytes, int offset) {
    return zor::le::GetDouble(reinterpret_cast<const unsigned char*>(bytes.constData()) + offset);
}

// A record with settings and three points that differ by channel and index.
void FillThreePoints(CTestZorDoc& doc) {
    doc.m_dInterval = 2.5;
    doc.m_dUpper = 40.0;
    doc.m_dLower = -1.25;
    // Each slot gets its own value, so swapped channels or shifted indexes show up: channel 2,
    // index 1 holds 2 * 10 + 1 + 0.5 = 21.5.
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        doc.m_dControlVolt[ch] = 0.5 + 0.05 * ch;
        for (int k = 0; k < 3; ++k) doc.m_dValue[ch][k] = ch * 10.0 + k + 0.5;
    }
    // Only the first three slots of each channel are written. Slot 3 and later keep what they
    // held, which other tests use to look past the count.
    doc.m_nCount = 3;
}

// The number of points to compare is separate from m_nCount, so a caller can also check slots
// beyond the count. A failed QCOMPARE marks the test as failed but returns only from this helper;
// the calling test runs on. Doubles are compared with a small relative tolerance, which shrinks to
// nothing when one side is 0.0.
void ExpectSameRecord(const CTestZorDoc& actual, const CTestZorDoc& expected, int points) {
    QCOMPARE(actual.m_nCount, expected.m_nCount);
    QCOMPARE(actual.m_dInterval, expected.m_dInterval);
    QCOMPARE(actual.m_dUpper, expected.m_dUpper);
    QCOMPARE(actual.m_dLower, expected.m_dLower);
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        QCOMPARE(actual.m_dControlVolt[ch], expected.m_dControlVolt[ch]);
        for (int k = 0; k < points; ++k) QCOMPARE(actual.m_dValue[ch][k], expected.m_dValue[ch][k]);
    }
}

// A file of known size whose reads fail from a given offset on, as a disk error would make them.
class FailingFile : public QIODevice {
public:
    // Unbuffered keeps QIODevice from reading ahead, so a read reaches readData at the position
    // the loader really asked for. failAt must not exceed the length of bytes, because readData
    // bounds its copy by failAt alone.
    FailingFile(const QByteArray& bytes, qint64 failAt) : m_bytes(bytes), m_failAt(failAt) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Reports the full length, so a size check before reading passes and the failure comes only
    // from the read itself.
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 at = pos();
        if (at >= m_failAt) return -1;
        // A read that straddles the limit is cut short first and the next one fails: with failAt
        // 100, a request for 24 bytes at 92 yields 8, then -1.
        const qint64 n = std::min(size, m_failAt - at);
        std::memcpy(data, m_bytes.constData() + at, static_cast<std::size_t>(n));
        return n;
    }
    // QIODevice declares writeData pure virtual, so it must exist even though the device is opened
    // for reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
};

// A device that can only be read through, like a pipe: its length is known only at its end.
class PipeDevice : public QIODevice {
public:
    explicit PipeDevice(const QByteArray& bytes) : m_left(bytes) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    // Being sequential makes QIODevice refuse seeks and report position 0, so a loader has to read
    // through the values to get past them.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 n = std::min<qint64>(size, m_left.size());
        std::memcpy(data, m_left.constData(), static_cast<std::size_t>(n));
        // Bytes handed out are dropped from the front, so what remains is always the unread rest
        // and a second pass is impossible.
        m_left.remove(0, n);
        // For a sequential device 0 would mean "nothing yet"; -1 says that no more data will come.
        return n == 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_left;
};

// Reads the process's resident memory from a line such as "VmRSS:    5120 kB". substr(6) drops the
// label, and stol skips the blanks and stops before the unit. Without /proc the stream does not
// open, the loop never runs and the result is -1.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

// Qt Test runs the private slots as tests and calls init and cleanup around each of them, and
// around each row of a data-driven one. Records local to a test are destroyed before cleanup, so
// the interval they write back on destruction still lands in that test's sandbox.
class RecordTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_profile = std::make_unique<ProfileSandbox>(); }
    // The old sandbox has to go before init makes the next one. Assigning over it would construct
    // the new one first and then run the old destructor, which would put XDG_STATE_HOME back over
    // the new value.
    void cleanup() { m_profile.reset(); }

    void freshRecordHasTheStartValues() {
        CTestZorDoc doc;
        QVERIFY(doc.IsAllocated());
        QCOMPARE(doc.m_nCount, 0);
        QCOMPARE(doc.m_dInterval, 1.0);
        QCOMPARE(doc.m_dUpper, 1.0);
        QCOMPARE(doc.m_dLower, 0.0);
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            QCOMPARE(doc.m_dControlVolt[ch], 0.5);
            QCOMPARE(doc.m_dValue[ch][0], 0.0);
            QCOMPARE(doc.m_dValue[ch][CTestZorDoc::kMaxPoints - 1], 0.0);
        }
    }

    void creatingARecordTouchesNoneOfItsPoints() {
        // Measured before the record exists. Reserved memory counts as resident only once its
        // pages are touched, so a constructor that filled the points would show up as growth far
        // above the 32 MB allowed here.
        const long before = ResidentKilobytes();
        if (before < 0) QSKIP("no /proc on this system");
        CTestZorDoc doc;
        QVERIFY(doc.IsAllocated());
        QVERIFY2(ResidentKilobytes() - before < 32 * 1024, "the 128 MB of points were touched at creation");
    }

    // Each row gives the stored text, the interval a new record reads from it, the interval left
    // in the record and the text written back. The text has one decimal and is padded with blanks
    // to at least four characters: 1.0 becomes " 1.0", while 100.0 needs five and is not cut.
    void intervalComesFromTheProfileAndGoesBack_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("read");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("written");
        QTest::newRow("absent") << QVariant() << 1.0 << 1.0 << " 1.0";
        QTest::newRow("ten") << QVariant("10.0") << 10.0 << 10.0 << "10.0";
        QTest::newRow("leading blank") << QVariant(" 0.5") << 0.5 << 0.5 << " 0.5";
        // Text that is no number reads as 0.0, not as the start value 1.0, which applies only when
        // the key is absent.
        QTest::newRow("no number") << QVariant("abc") << 0.0 << 0.0 << " 0.0";
        QTest::newRow("wider than four") << QVariant(" 1.0") << 1.0 << 100.0 << "100.0";
        // 0.25 lies exactly halfway between 0.2 and 0.3 and comes out with the even digit.
        QTest::newRow("rounded") << QVariant(" 1.0") << 1.0 << 0.25 << " 0.2";
    }
    void intervalComesFromTheProfileAndGoesBack() {
        QFETCH(QVariant, stored);
        QFETCH(double, read);
        QFETCH(double, left);
        QFETCH(QString, written);
        // An invalid QVariant stands for a key that is not there, so nothing is stored for that
        // row.
        if (stored.isValid()) ProfileSandbox::Open().setValue("para/interval", stored);
        {
            // The record reads the interval when constructed and writes it when destroyed. The
            // inner block ends its life before the profile is read again below.
            CTestZorDoc doc;
            QCOMPARE(doc.m_dInterval, read);
            doc.m_dInterval = left;
        }
        QCOMPARE(ProfileSandbox::Open().value("para/interval").toString(), written);
    }

    void emptyRecordFileIsTheSettingsAndACountOfZero() {
        CTestZorDoc doc;
        const QByteArray bytes = Bytes(doc);
        // Three doubles (interval, upper, lower) take 24 bytes, one control voltage for each of
        // the eight channels takes 64, and the count takes 4: 24 + 64 + 4 = 92.
        QCOMPARE(bytes.size(), 92);
        QCOMPARE(DoubleAt(bytes, 0), 1.0);
        QCOMPARE(DoubleAt(bytes, 8), 1.0);
        QCOMPARE(DoubleAt(bytes, 16), 0.0);
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) QCOMPARE(DoubleAt(bytes, 24 + 8 * ch), 0.5);
        QCOMPARE(bytes.mid(88), QByteArray(4, '\0'));
        // Little-endian whatever the host: 1.0 is 0x3FF0000000000000.
        QCOMPARE(bytes.left(8), QByteArray::fromHex("000000000000f03f"));
    }

    void threePointsFollowInChannelOrder() {
        CTestZorDoc doc;
        FillThreePoints(doc);
        doc.m_dValue[0][3] = 99.0;  // beyond the count: not stored
        const QByteArray bytes = Bytes(doc);
        // The 92 bytes of header are followed by 8 channels * 3 points * 8 bytes = 192, which
        // makes 284. A stored fourth point would add 64.
        QCOMPARE(bytes.size(), 284);
        QCOMPARE(DoubleAt(bytes, 0), 2.5);
        QCOMPARE(DoubleAt(bytes, 16), -1.25);
        QCOMPARE(DoubleAt(bytes, 24 + 8 * 7), 0.5 + 0.05 * 7);
        QCOMPARE(bytes.mid(88, 4), QByteArray::fromHex("03000000"));
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            // All points of one channel stand together before the next channel starts. With three
            // points a channel takes 24 bytes, so channel 1 begins at 92 + 24 = 116.
            for (int k = 0; k < 3; ++k) QCOMPARE(DoubleAt(bytes, 92 + 24 * ch + 8 * k), ch * 10.0 + k + 0.5);
        }
    }

    void savedFileLoadsBackIntoAnotherRecord() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.kelzord");
        CTestZorDoc saved;
        FillThreePoints(saved);
        QCOMPARE(zor::SaveRecordFile(saved, path), zor::RecordFileStatus::Ok);
        QCOMPARE(QFile(path).size(), 284);

        CTestZorDoc loaded;
        QCOMPARE(zor::LoadRecordFile(loaded, path), zor::RecordFileStatus::Ok);
        ExpectSameRecord(loaded, saved, 3);
    }

    void refusedFileLeavesTheRecordAsItWas_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        CTestZorDoc source;
        FillThreePoints(source);
        const QByteArray good = Bytes(source);
        // Replaces just the four count bytes at 88 to 91 and keeps everything else, so the count
        // is the only reason to refuse the file.
        auto withCount = [&](const char* hex) { return good.left(88) + QByteArray::fromHex(hex) + good.mid(92); };
        const auto badFormat = static_cast<int>(zor::RecordFileStatus::BadFormat);
        QTest::newRow("negative count") << withCount("ffffffff") << badFormat;
        QTest::newRow("count above capacity") << withCount("41420f00") << badFormat;  // 1,000,001
        // The header is 92 bytes, so 91 leaves the count one byte short; 283 below leaves the last
        // double of the last channel one byte short.
        QTest::newRow("header cut short") << good.left(91) << badFormat;
        QTest::newRow("last value cut short") << good.left(283) << badFormat;
        QTest::newRow("empty file") << QByteArray() << badFormat;
        // "-" is a marker, not file content: the test then creates no file at that path.
        QTest::newRow("missing file") << QByteArray("-") << static_cast<int>(zor::RecordFileStatus::NotFound);
    }
    void refusedFileLeavesTheRecordAsItWas() {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.kelzord");
        if (file != "-") {
            // The QFile closes at the end of this block, which flushes the bytes to disk before
            // the loader opens the same path.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        auto holdTwoPoints = [](CTestZorDoc& record) {
            record.m_dInterval = 7.0;
            record.m_dUpper = 3.0;
            record.m_dValue[5][1] = 42.0;
            record.m_nCount = 2;
        };
        // A second record filled the same way serves as the picture of the state before the load.
        CTestZorDoc before;
        holdTwoPoints(before);
        CTestZorDoc doc;
        holdTwoPoints(doc);
        QCOMPARE(static_cast<int>(zor::LoadRecordFile(doc, path)), status);
        // Three points are compared although the count is 2, so a value written just past the
        // count is noticed too.
        ExpectSameRecord(doc, before, 3);
        // The program's open, which passes over the values, refuses the same files.
        QCOMPARE(static_cast<int>(zor::LoadRecordFileSettings(doc, zor::RecordPathFromQt(path))), status);
        ExpectSameRecord(doc, before, 3);
    }

    // The program's open keeps only the settings (its form empties the points at once): from a file or a
    // pipe it takes them, leaves every point as it was and sets the count to 0; a pipe that ends early or
    // a stop leaves the record as it was.
    void theProgramsOpenTakesTheSettingsAndPassesOverTheValues() {
        CTestZorDoc source;
        FillThreePoints(source);
        source.m_dUpper = 12.0;
        source.m_dControlVolt[3] = 0.75;
        const QByteArray file = Bytes(source);
        auto holdTwoPoints = [](CTestZorDoc& record) {
            record.m_dValue[5][1] = 42.0;
            record.m_nCount = 2;
        };
        for (const bool pipe : {false, true}) {
            CTestZorDoc doc;
            holdTwoPoints(doc);
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            PipeDevice piped(file);
            // The cast gives both branches the type QIODevice&, which the conditional operator
            // needs to bind a reference to either object.
            QIODevice& device = pipe ? static_cast<QIODevice&>(piped) : buffer;
            QCOMPARE(doc.LoadSettings(device), zor::RecordFileStatus::Ok);
            // Checked for the buffer only, since a sequential device always reports position 0.
            if (!pipe) QCOMPARE(buffer.pos(), file.size());  // every value passed over
            QCOMPARE(doc.m_nCount, 0);
            QCOMPARE(doc.m_dUpper, 12.0);
            QCOMPARE(doc.m_dInterval, source.m_dInterval);
            QCOMPARE(doc.m_dControlVolt[3], 0.75);
            QCOMPARE(doc.m_dValue[5][1], 42.0);
            // The file holds 0.5 in this slot, so 0.0 proves that the value was not taken over.
            QCOMPARE(doc.m_dValue[0][0], 0.0);
        }
        CTestZorDoc before;
        holdTwoPoints(before);
        CTestZorDoc doc;
        holdTwoPoints(doc);
        // Settings and count are complete here; only the very last byte is lacking. The refusal
        // therefore shows that the settings are not applied until the whole pipe has been read.
        PipeDevice shortPipe(file.left(file.size() - 1));
        QCOMPARE(doc.LoadSettings(shortPipe), zor::RecordFileStatus::BadFormat);
        ExpectSameRecord(doc, before, 3);
        PipeDevice stopped(file);
        QCOMPARE(doc.LoadSettings(stopped, [](std::int64_t, std::int64_t) { return false; }),
                 zor::RecordFileStatus::Cancelled);
        ExpectSameRecord(doc, before, 3);
    }

    void fileWithNoPointsChangesOnlyTheSettings() {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.kelzord");
        CTestZorDoc saved;
        saved.m_dUpper = 12.0;
        QCOMPARE(zor::SaveRecordFile(saved, path), zor::RecordFileStatus::Ok);
        CTestZorDoc doc;
        // With a count of zero the load has no points to copy, so this value must survive.
        doc.m_dValue[2][0] = 8.0;
        QCOMPARE(zor::LoadRecordFile(doc, path), zor::RecordFileStatus::Ok);
        QCOMPARE(doc.m_dUpper, 12.0);
        QCOMPARE(doc.m_dValue[2][0], 8.0);
    }

    void loadingKeepsThePointsBeyondTheFilesCount() {
        CTestZorDoc source;
        FillThreePoints(source);
        const QByteArray file = Bytes(source);
        using Target = zor::LoadTarget;  // staged or straight into the record, from a file or a pipe
        for (auto [pipe, target] : {std::pair{false, Target::KeepOnFailure}, std::pair{true, Target::KeepOnFailure},
                                    std::pair{false, Target::Scratch}, std::pair{true, Target::Scratch}}) {
            CTestZorDoc doc;
            for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
                // Marks the first slot beyond the file's three points and the very last slot, so
                // that both an overrun by one and a clearing of the whole array would be caught.
                doc.m_dValue[ch][3] = 100.0 + ch;
                doc.m_dValue[ch][CTestZorDoc::kMaxPoints - 1] = -1.0;
            }
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            PipeDevice piped(file);
            QIODevice& device = pipe ? static_cast<QIODevice&>(piped) : buffer;
            QCOMPARE(doc.Load(device, {}, target), zor::RecordFileStatus::Ok);
            ExpectSameRecord(doc, source, 3);
            for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
                QCOMPARE(doc.m_dValue[ch][3], 100.0 + ch);
                QCOMPARE(doc.m_dValue[ch][CTestZorDoc::kMaxPoints - 1], -1.0);
            }
        }
    }

    // Seen: a read that failed after the size check had already changed the first points in place, so
    // the record (and the graph's summaries of it) no longer matched what was shown.
    void aReadThatFailsPartWayLeavesTheRecordAsItWas() {
        CTestZorDoc source;
        FillThreePoints(source);
        const QByteArray file = Bytes(source);
        // The offsets fall in different places: 100 is just after channel 0's first value, 92 + 24
        // * 5 = 212 is where channel 5 starts, and 283 is the last byte.
        for (qint64 failAt : {qint64{100}, qint64{92 + 24 * 5}, qint64{file.size() - 1}}) {
            FailingFile failing(file, failAt);
            CTestZorDoc before;
            before.m_dUpper = 9.0;
            // The file's first values are 0.5, 10.5 and so on, never negative, so a single
            // overwritten channel would differ.
            for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) before.m_dValue[ch][0] = -7.0 - ch;
            before.m_nCount = 1;
            CTestZorDoc doc;
            doc.m_dUpper = 9.0;
            for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) doc.m_dValue[ch][0] = -7.0 - ch;
            doc.m_nCount = 1;
            // A failing read is reported as OpenFailed, in contrast to BadFormat for data that
            // ends too early.
            QCOMPARE(doc.Load(failing), zor::RecordFileStatus::OpenFailed);
            ExpectSameRecord(doc, before, 3);
        }
    }

    // A folder opens as a descriptor on Linux but is no record: refused with the system's reason.
    void aFolderIsRefusedWithTheSystemsReason() {
        QTemporaryDir dir;
        CTestZorDoc doc;
        std::error_code reason;
        QCOMPARE(zor::LoadRecordFile(doc, dir.path(), &reason), zor::RecordFileStatus::OpenFailed);
        QCOMPARE(reason, std::make_error_code(std::errc::is_a_directory));
        // The true selects the wording for opening; the save test passes false. Path, sentence and
        // system reason each take a line.
        QCOMPARE(zor::RecordFileMessage(zor::RecordFileStatus::OpenFailed, dir.path(), true, reason),
                 dir.path() + "\nFailed to open document.\nIs a directory");
    }

    // Long saves and loads tell their progress in rising steps up to the whole; a stop asked there leaves
    // the old file byte for byte and the record as it was.
    void progressRisesToTheWholeAndAStopChangesNothing() {
        constexpr int kPoints = 700000;  // more than one step per channel
        QTemporaryDir dir;
        const QString path = dir.filePath("long.kelzord");
        CTestZorDoc source;
        source.m_nCount = kPoints;
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            for (int k = 0; k < kPoints; ++k) source.m_dValue[ch][k] = ch + k * 1e-6;
        }
        const std::filesystem::path file = zor::RecordPathFromQt(path);
        // Progress is counted in values over all channels, not in bytes or points: 8 * 700,000 =
        // 5,600,000.
        constexpr std::int64_t kWhole = std::int64_t{CTestZorDoc::kChannels} * kPoints;
        std::vector<std::int64_t> told;
        bool risingToTheWhole = true;
        const zor::StepProgress record = [&](std::int64_t done, std::int64_t total) {
            // Each step must name the same total and be strictly greater than the one before, so a
            // repeated step fails as well.
            risingToTheWhole = risingToTheWhole && total == kWhole && (told.empty() || done > told.back());
            told.push_back(done);
            return true;
        };
        QCOMPARE(zor::SaveRecordFile(source, file, nullptr, record), zor::RecordFileStatus::Ok);
        // More steps than channels proves that at least one channel was split, which gives a stop
        // the chance to act inside a channel.
        QVERIFY(told.size() > CTestZorDoc::kChannels);
        QVERIFY(risingToTheWhole);
        QCOMPARE(told.back(), kWhole);
        // Without this the first step of the load would be compared with the save's final
        // 5,600,000 and look like a fall.
        told.clear();
        CTestZorDoc loaded;
        QCOMPARE(zor::LoadRecordFile(loaded, file, nullptr, record), zor::RecordFileStatus::Ok);
        QVERIFY(risingToTheWhole);
        QCOMPARE(told.back(), kWhole);
        ExpectSameRecord(loaded, source, kPoints);

        const std::string old = zor::test::ReadAll(path.toStdString());
        int steps = 0;
        // Returning false asks for the stop: the first two calls let the work go on and the third
        // ends it.
        const zor::StepProgress stopAtThird = [&steps](std::int64_t, std::int64_t) { return ++steps < 3; };
        // Makes the new content differ from the file on disk, so that a replacement would be
        // visible in the byte comparison.
        source.m_dValue[0][0] = -1.0;
        QCOMPARE(zor::SaveRecordFile(source, file, nullptr, stopAtThird), zor::RecordFileStatus::Cancelled);
        QVERIFY(zor::test::ReadAll(path.toStdString()) == old);
        // The single name shows that the cancelled save left no temporary file in the folder.
        QCOMPARE(zor::test::FolderNames(dir.path().toStdString()), std::vector<std::string>{"long.kelzord"});

        CTestZorDoc kept;
        FillThreePoints(kept);
        CTestZorDoc before;
        FillThreePoints(before);
        // The counter is shared with the save above; without the reset the load would be stopped
        // at its first step instead of its third.
        steps = 0;
        QCOMPARE(zor::LoadRecordFile(kept, file, nullptr, stopAtThird), zor::RecordFileStatus::Cancelled);
        // The fourth slot was never filled and is still 0.0, while the file has values there, so
        // this also catches points copied beyond the old count.
        ExpectSameRecord(kept, before, 4);
    }

    void aShortPipeLeavesTheRecordAsItWas() {
        CTestZorDoc source;
        FillThreePoints(source);
        // One byte less than the full 284. A pipe cannot tell its length beforehand, so the
        // shortage is found only after nearly all values have been read.
        PipeDevice piped(Bytes(source).left(283));
        CTestZorDoc doc;
        doc.m_dValue[6][2] = 5.0;
        QCOMPARE(doc.Load(piped), zor::RecordFileStatus::BadFormat);
        QCOMPARE(doc.m_dValue[6][2], 5.0);
        QCOMPARE(doc.m_dValue[0][0], 0.0);
        QCOMPARE(doc.m_nCount, 0);
    }

    // Seen: on a nearly full disk the file became 0 bytes and the save reported success.
    void savingOnAFullDiskKeepsTheOldFileAndSaysWhy() {
        zor::test::FullFileSystem disk;
        if (!disk.Mounted()) QSKIP(disk.WhyNot().c_str());
        const QString path = QString::fromStdString((disk.Folder() / "run.kelzord").string());
        CTestZorDoc doc;
        FillThreePoints(doc);
        // The good file has to be in place before Fill uses up the space, since it is what the
        // failed saves must preserve.
        QCOMPARE(zor::SaveRecordFile(doc, path), zor::RecordFileStatus::Ok);
        const std::string old = zor::test::ReadAll(disk.Folder() / "run.kelzord");
        QVERIFY(disk.Fill());

        // The size is 92 + 100 * 8 * 8 = 6,492 bytes.
        doc.m_nCount = 100;  // 6,492 bytes: held back in a buffer until the very end
        QCOMPARE(zor::SaveRecordFile(doc, path), zor::RecordFileStatus::SaveFailed);
        QCOMPARE(zor::test::ReadAll(disk.Folder() / "run.kelzord"), old);
        // "filler" is the file that takes up the disk; beside it only the old record may remain,
        // with no temporary file.
        QCOMPARE(zor::test::FolderNames(disk.Folder()), (std::vector<std::string>{"filler", "run.kelzord"}));

        doc.m_nCount = 100000;  // 6.4 MB: fails while writing
        std::error_code reason;
        QCOMPARE(zor::SaveRecordFile(doc, path, &reason), zor::RecordFileStatus::SaveFailed);
        QCOMPARE(zor::test::ReadAll(disk.Folder() / "run.kelzord"), old);
        QCOMPARE(zor::test::FolderNames(disk.Folder()), (std::vector<std::string>{"filler", "run.kelzord"}));
        QCOMPARE(zor::RecordFileMessage(zor::RecordFileStatus::SaveFailed, path, false, reason),
                 path + "\nFailed to save document.\nNo space left on device");
    }

    void failedSaveKeepsTheFileThatWasThere() {
        QTemporaryDir dir;
        const QString missingFolder = dir.filePath("no/such/folder/x.kelzord");
        CTestZorDoc doc;
        // Any status but Ok is accepted, since the point is that the save reports failure and
        // creates neither the folders nor the file.
        QVERIFY(zor::SaveRecordFile(doc, missingFolder) != zor::RecordFileStatus::Ok);
        QVERIFY(!QFile::exists(missingFolder));
    }

private:
    // Held by pointer so that init and cleanup can give each test a sandbox of its own, although
    // one RecordTest object serves them all.
    std::unique_ptr<ProfileSandbox> m_profile;
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc output
// is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(RecordTest)
#include "RecordTest.moc"
