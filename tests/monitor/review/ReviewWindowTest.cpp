// The review window as an operator uses it, on Qt's offscreen platform: records written byte by byte with
// known answers, zoomed and marked by keys, the statistics shown compared with sums taken straight from
// the file's bytes; the exports; zor-cli plot against the window's own PNG; files the window refuses.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "ChannelColours.h"
#include "GraphPainter.h"
#include "ReviewPlot.h"
#include "ReviewSources.h"
#include "ReviewWindow.h"
#include "TwoCores.h"
#include "ViewSpan.h"

namespace {

using Values = std::vector<std::vector<double>>;  // [ch][k]; an empty channel is written as zeros

void Put(QByteArray& bytes, double value) {
    char raw[8];
    std::memcpy(raw, &value, 8);  // the test host is little-endian, as the file is
    bytes.append(raw, 8);
}

// Lays out a record: three doubles, eight more doubles and a 32-bit count make 24 + 64 + 4 = 92
// bytes, then come all points of output 1, all of output 2 and so on. A channel that is not empty
// must hold at least count values.
QByteArray RecordBytes(double interval, int count, const Values& values) {
    QByteArray bytes;
    Put(bytes, interval);
    Put(bytes, 1.0);
    Put(bytes, 0.0);
    for (int ch = 0; ch < 8; ++ch) Put(bytes, 0.8);
    const qint32 n = count;
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    for (int ch = 0; ch < 8; ++ch) {
        for (int k = 0; k < count; ++k) Put(bytes, values[ch].empty() ? 0.0 : values[ch][k]);
    }
    return bytes;
}

// A failed check returns from this function only; the test is marked as failed, but its caller
// goes on to the next statement.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The window's plot as the screen shows it, once the window has painted.
QImage Shown(zor::review::ReviewWindow& window) {
    // Pending paint events must run first, or the grab would hold an older picture.
    QApplication::processEvents();
    const QPoint at = window.Plot()->mapTo(&window, QPoint(0, 0));
    const QSize size = window.Plot()->size();
    // Takes the pixels from the screen instead of asking the widget to draw itself again, so that
    // what was really painted is compared. RGB32 gives the result the same format as the images it
    // is compared with.
    return window.screen()
        ->grabWindow(window.winId(), at.x(), at.y(), size.width(), size.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The file's own bytes read back, independently of the program's loader.
double ValueInFile(const QByteArray& bytes, int count, int ch, int k) {
    // The points start after the 92 bytes before them, one output after the other. With count
    // 2000, output index 1 and k = 3 the offset is 92 + 2003 * 8 = 16116. The cast widens the
    // product before it is multiplied.
    double value;
    std::memcpy(&value, bytes.constData() + 92 + (static_cast<qsizetype>(ch) * count + k) * 8, 8);
    return value;
}

struct Expected {
    double atA, atB, mean, minimum, maximum, deviation, charge;
    long long points;
};

// Two passes in long double: the plain definitions, no shortcuts shared with the program.
Expected ExpectedOf(const QByteArray& bytes, int count, int ch, int a, int b, double interval) {
    // Both a and b belong to the span, so the mean and the deviation divide by b - a + 1. The b -
    // a trapezoids between them make up the charge, which is why the area skips k = b.
    long double sum = 0;
    double low = INFINITY;
    double high = -INFINITY;
    for (int k = a; k <= b; ++k) {
        const double v = ValueInFile(bytes, count, ch, k);
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const long double mean = sum / (b - a + 1);
    long double squares = 0;
    long double area = 0;
    for (int k = a; k <= b; ++k) {
        const long double d = ValueInFile(bytes, count, ch, k) - mean;
        squares += d * d;
        if (k < b) area += (ValueInFile(bytes, count, ch, k) + ValueInFile(bytes, count, ch, k + 1)) / 2.0L * interval;
    }
    return {ValueInFile(bytes, count, ch, a), ValueInFile(bytes, count, ch, b), static_cast<double>(mean), low, high,
            static_cast<double>(std::sqrt(squares / (b - a + 1))), static_cast<double>(area), b - a + 1LL};
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: 2e-6 for an expected
// 0.5, but 5e-4 for an expected 250. The shown number has been through the table's text, so exact
// equality cannot be asked for.
bool Close(double shown, double expected) {
    return std::fabs(shown - expected) <= 2e-6 * std::max(1.0, std::fabs(expected));
}

// Answers the next modal box or input dialog once it shows, keeping what it said.
void WhenModal(const std::function<void(QWidget*)>& act) {
    // Call this before the step that opens the box. That step blocks in the box's own event loop,
    // and the zero timer queued here fires inside it. It serves one box only, and if none is up
    // when it fires, act is not run, so the caller has to check the effect.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) act(modal);
    });
}

// Qt Test runs the private slots in the order of their declaration, after initTestCase has run
// once. The tests share the folder and the record written there, which they only read; each opens
// windows or loads of its own and writes its other files under different names.
class ReviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Both variables must be set before the first window exists, so that settings and state
        // looked up through them land in the temporary folder and not in the user's home.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toLocal8Bit());
        // A constant, a ramp, one spike, a wobble, and outputs 5 to 8 absent (0.0 in every point).
        Values values(8);
        for (int k = 0; k < kCount; ++k) {
            values[0].push_back(5.0);
            values[1].push_back(0.01 * k);
            values[2].push_back(k == kSpikeAt ? 250.0 : 1.5);
            values[3].push_back(2.0 + std::sin(k * 0.05) * 0.3);
        }
        m_bytes = RecordBytes(kInterval, kCount, values);
        m_path = m_dir.filePath("table.kelzord");
        WriteFile(m_path, m_bytes);
    }

    // Goes the operator's way: zoom, pan, set both cursors, then read the table. The cursor
    // positions are asked from the window and not worked out from pixels, so the expected values
    // follow wherever the keys put A and B.
    void StatisticsMatchTheFilesBytes() {
        zor::review::ReviewWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.OpenFile(m_path.toStdString()));
        // Its output holds 0.0 in every point and counts as absent, so it gets no visible legend
        // box.
        QVERIFY(!window.findChild<QCheckBox*>("legend5")->isVisible());
        QWidget* plot = window.Plot();
        const double whole = window.Picture().span.Duration();
        QTest::mouseMove(plot, QPoint(plot->width() / 2, plot->height() / 2));
        QTest::keyClick(&window, Qt::Key_Plus);
        QTest::keyClick(&window, Qt::Key_Plus);
        QTest::keyClick(&window, Qt::Key_Right);
        // Each plus halves the span, so two leave a quarter of it; the Right key moves the view
        // without changing its length. The tolerance grows with the record's duration because the
        // times are rounded.
        QVERIFY(std::fabs(window.Picture().span.Duration() - whole / 4) < 1e-9 * whole);
        // The keys A and B set a cursor where the mouse is, so the mouse has to move before each
        // of them.
        QTest::mouseMove(plot, QPoint(plot->width() / 3, plot->height() / 2));
        QTest::keyClick(&window, Qt::Key_A);
        QTest::mouseMove(plot, QPoint(plot->width() * 3 / 4, plot->height() / 2));
        QTest::keyClick(&window, Qt::Key_B);
        QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);  // B one point further
        // The argument picks the cursor: false is A, true is B.
        const int a = static_cast<int>(*window.CursorPoint(false));
        const int b = static_cast<int>(*window.CursorPoint(true));
        QVERIFY(a < b);
        QVERIFY(window.Picture().span.timeFrom <= a * kInterval && b * kInterval <= window.Picture().span.timeTo);
        // Output 3 is 1.5 everywhere but at the spike. Without the spike between the cursors its
        // minimum, maximum and mean would all be the same and the comparison would show little.
        QVERIFY2(a <= kSpikeAt && kSpikeAt <= b, "the span between the cursors holds the spike");

        const auto* table = window.findChild<QTableWidget*>("statistics");
        QCOMPARE(table->rowCount(), 4);
        for (int row = 0; row < table->rowCount(); ++row) {
            // The first column holds the output's number counted from 1. Reading it there keeps
            // the check independent of the order of the rows.
            const int ch = table->item(row, 0)->text().toInt() - 1;
            const Expected expected = ExpectedOf(m_bytes, kCount, ch, a, b, kInterval);
            const auto shown = [&](int column) { return table->item(row, column)->text().toDouble(); };
            // In the order of the table's columns 1 to 8; the third is the value at B minus the
            // value at A. Column 9, the number of points, is a whole number and is compared
            // exactly below.
            const double wanted[] = {expected.atA,    expected.atB,    expected.atB - expected.atA, expected.mean,
                                     expected.minimum, expected.maximum, expected.deviation,          expected.charge};
            for (int column = 1; column <= 8; ++column) {
                QVERIFY2(Close(shown(column), wanted[column - 1]),
                         qPrintable(QStringLiteral("output %1, column %2: shown %3, from the bytes %4")
                                        .arg(ch + 1).arg(column).arg(shown(column)).arg(wanted[column - 1])));
            }
            QCOMPARE(table->item(row, 9)->text().toLongLong(), expected.points);
        }
        // Hiding an output from the keyboard takes it out of the table.
        QTest::keyClick(&window, Qt::Key_2);
        QCOMPARE(table->rowCount(), 3);
    }

    // At most 900 columns share a million points, so each stands for more than 1100 of them. A
    // drawing that took single samples would most likely miss the one high point; each column has
    // to show the extremes of all its points.
    void ASpikeInAMillionPointsShowsAtFullZoomOut() {
        const int count = 1000000;
        const int spike = 654321;
        Values values(8);
        values[0].assign(count, 1.0);
        values[0][spike] = 50.0;
        values[1].assign(count, 10.0);
        const QString path = m_dir.filePath("spike.kelzord");
        WriteFile(path, RecordBytes(0.1, count, values));
        zor::review::ReviewWindow window;
        window.resize(900, 600);
        window.show();
        QVERIFY(window.OpenFile(path.toStdString()));
        // PNG loses nothing, so the colour can be looked for by exact equality in the file read
        // back.
        const QString png = m_dir.filePath("spike.png");
        QVERIFY(window.ExportPicture(png));
        const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QRect area = zor::review::PlotAreaOf(image.size());
        // Output 1 lies at 1 µA near the bottom; only the spike brings its colour into the top tenth.
        const QRgb blue = zor::ChannelColour(zor::kChannelColour[0]).rgb();
        bool found = false;
        for (int y = area.top(); y < area.top() + area.height() / 10 && !found; ++y) {
            for (int x = area.left(); x <= area.right() && !found; ++x) found = image.pixel(x, y) == blue;
        }
        QVERIFY(found);
    }

    void SvgIsWellFormed() {
        zor::review::ReviewWindow window;
        window.show();
        QVERIFY(window.OpenFile(m_path.toStdString()));
        const QString svg = m_dir.filePath("view.svg");
        QVERIFY(window.ExportPicture(svg));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        bool root = false;
        // The reader meets an error only when it gets there, so the whole document is read before
        // hasError is asked.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && !root) root = xml.name() == QLatin1String("svg");
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(root);
    }

    // Compares three ways to the same picture: the screen, the window's PNG and the PNG of the
    // command. The first comparison takes the whole record, the later ones the span from 10 to
    // 20.5.
    void PlotCommandDrawsTheWindowsPixels() {
        zor::review::ReviewWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.OpenFile(m_path.toStdString()));
        // What the window shows on the screen is the picture it exports, far out (columns written into the
        // window's memory) and close in (below).
        const QString farOut = m_dir.filePath("far-out.png");
        QVERIFY(window.ExportPicture(farOut));
        QCOMPARE(Shown(window), QImage(farOut).convertToFormat(QImage::Format_RGB32));
        // The span by the keyboard: Ctrl+G and two times.
        WhenModal([](QWidget* modal) {
            // The dialog takes both times in one line, separated by a space; 0:20.5 is minutes and
            // seconds, that is 20.5 s. Return accepts it and lets the key click that opened it
            // come back.
            auto* edit = modal->findChild<QLineEdit*>();
            edit->setText(QStringLiteral("10 0:20.5"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(window.Picture().span.timeFrom, 10.0);
        QCOMPARE(window.Picture().span.timeTo, 20.5);
        const QString fromWindow = m_dir.filePath("window.png");
        QVERIFY(window.ExportPicture(fromWindow));
        // The command has no window to take a size from. It gets the plot's own size, since
        // pictures of different sizes could not be equal pixel by pixel.
        const QSize size = window.Plot()->size();
        const QString fromCli = m_dir.filePath("cli.png");
        QProcess cli;
        cli.start(QStringLiteral(ZOR_CLI_PATH),
                  {"plot", m_path, "-o", fromCli, "--from", "10", "--to", "0:20.5", "--size",
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        // False also when the program could not be started; the exit code means something only
        // after this.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // Images of different formats do not compare equal, so both sides are brought to RGB32
        // first.
        QCOMPARE(QImage(fromCli).convertToFormat(QImage::Format_RGB32),
                 QImage(fromWindow).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(Shown(window), QImage(fromWindow).convertToFormat(QImage::Format_RGB32));
    }

    // The window summarises a record on its second core while it loads (zor-cli plot too): the ranges it
    // then knows equal those of the file's values, not-a-number and infinities included, and its picture is
    // the one drawn from summaries made on one core. Two steps of the load and a part per output.
    void SummariesMadeBesideTheLoadHoldTheFilesRanges() {
        // 524288 + 77 = 524365 points, so the record does not end on a power of two and leaves a
        // short rest.
        const int count = (1 << 19) + 77;
        Values values(8);
        for (int ch = 0; ch < 8; ++ch) {
            if (ch == 3) continue;  // absent
            // Every output has its own level and phase: index 0 runs from 0.8 to 1.2, index 7 from
            // 6.4 to 9.6. Ranges filed under the wrong output would therefore not match.
            for (int k = 0; k < count; ++k) values[ch].push_back((ch + 1) * (1.0 + 0.2 * std::sin(k * 1e-3 + ch)));
        }
        values[0][(1 << 19) + 70] = 99.0;  // in the last, short step
        values[1][4000] = std::nan("");
        // The very last point of the record, while the -7.0 below is the very first of its output:
        // a summary that drops either end gets a wrong range.
        values[2][count - 1] = std::numeric_limits<double>::infinity();
        values[4][0] = -7.0;
        const QString path = m_dir.filePath("steps.kelzord");
        WriteFile(path, RecordBytes(0.01, count, values));
        QString problem;
        zor::TwoCores cores;
        // The two loads differ only in the cores passed, so a difference between their results
        // comes from sharing the work.
        const auto beside = zor::review::LoadReviewFile(path.toStdString(), &problem, {}, nullptr, nullptr, &cores);
        const auto alone = zor::review::LoadReviewFile(path.toStdString(), &problem, {});
        QVERIFY2(beside && alone, qPrintable(problem));
        for (int ch = 0; ch < 8; ++ch) {
            QCOMPARE(beside->data.series.Present(ch), ch != 3);
            if (ch == 3) continue;
            zor::ValueRange wanted;
            // Special values only set their flag and leave low and high alone. The infinity in
            // output 3 must not become its high, and a not-a-number must not spoil either bound.
            for (double value : values[ch]) {
                if (std::isnan(value)) {
                    wanted.special |= zor::ValueRange::kNotANumber;
                } else if (std::isinf(value)) {
                    wanted.special |= value > 0 ? zor::ValueRange::kPlusInfinity : zor::ValueRange::kMinusInfinity;
                } else {
                    wanted.low = std::min(wanted.low, value);
                    wanted.high = std::max(wanted.high, value);
                }
            }
            for (zor::review::SummarisedSeries* data : {&beside->data, &alone->data}) {
                const zor::ValueRange whole = data->RangeOf(ch, 0, count);
                QCOMPARE(whole.low, wanted.low);
                QCOMPARE(whole.high, wanted.high);
                QCOMPARE(whole.special, wanted.special);
            }
        }
        zor::review::ReviewPicture picture;
        std::fill(std::begin(picture.visible), std::end(picture.visible), true);
        picture.main = &beside->data;
        picture.span = zor::review::FitAll(picture.span, beside->data, nullptr, picture.visible);
        picture.cores = &cores;
        const QImage shownBeside = zor::review::ReviewImage(QSize(800, 400), picture);
        // Only the data and the cores change; span, visible outputs and size stay, so the two
        // images must be the same to the pixel.
        picture.main = &alone->data;
        picture.cores = nullptr;
        QCOMPARE(zor::review::ReviewImage(QSize(800, 400), picture), shownBeside);

        // The traces a load shapes for the first picture, alone and under a longer record laid over it,
        // are the ones the picture would shape itself.
        const QSize size(800, 400);
        // Both records come from the same file. The offset makes them cover different times, so
        // the span that fits both differs from the span of one alone.
        alone->data.series.offset = -3.5;
        // The first round has no overlay, the second lays the shifted record over the new one. The
        // cast gives both entries the same type, which the list needs.
        for (zor::review::SummarisedSeries* overlay : {static_cast<zor::review::SummarisedSeries*>(nullptr), &alone->data}) {
            // The width is that of the plot area inside the image, not the 800 of the image,
            // because the traces are made for the plot's columns.
            zor::review::FirstPicture first{{}, {}, zor::review::PlotAreaOf(size).width()};
            if (overlay != nullptr) first.overlay = overlay->series;
            const auto shapedAhead =
                zor::review::LoadReviewFile(path.toStdString(), &problem, {}, nullptr, nullptr, &cores, &first);
            QVERIFY2(shapedAhead, qPrintable(problem));
            zor::review::ReviewPicture ahead;
            std::fill(std::begin(ahead.visible), std::end(ahead.visible), true);
            ahead.main = &shapedAhead->data;
            ahead.overlay = overlay;
            ahead.span = zor::review::FitAll(ahead.span, shapedAhead->data, overlay, ahead.visible);
            for (int ch = 0; ch < 8; ++ch) {
                // A trace is found by its output, its time span and its width. This holds only if
                // the load foresaw exactly the span that FitAll gives here; the absent output has
                // no trace.
                const bool made = shapedAhead->shaped.For(ch, ahead.span.timeFrom, ahead.span.timeTo, first.width);
                QCOMPARE(made, ch != 3);
            }
            // Must be drawn before shaped is set below: here the picture has to shape its traces
            // itself, to give the image that the prepared ones must reproduce.
            const QImage shapedItself = zor::review::ReviewImage(size, ahead);
            ahead.shaped = &shapedAhead->shaped;
            ahead.cores = &cores;
            QCOMPARE(zor::review::ReviewImage(size, ahead), shapedItself);
        }
    }

    // Qt Test calls this for the rows and then runs the test of the same name once for each. Empty
    // bytes mean that no file is written at all. The truncated record keeps 92 + 2400 of its 6492
    // bytes: its count still promises 100 points per output, but only three outputs are there. The
    // foreign file, at 38 bytes, is shorter than the part before the points.
    void RefusedFilesLeaveTheWindowAsItWas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Cannot find this file.");
        Values few(8);
        few[0].assign(100, 1.0);
        QTest::newRow("truncated") << RecordBytes(1.0, 100, few).left(92 + 8 * 300) << QStringLiteral("Unexpected file format.");
        QTest::newRow("foreign") << QByteArray("<html><body>not a record</body></html>")
                                 << QStringLiteral("Unexpected file format.");
    }
    void RefusedFilesLeaveTheWindowAsItWas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        // The row's name goes into the file name, so no row finds the file of another.
        const QString path = m_dir.filePath(QStringLiteral("refused-%1.kelzord").arg(QTest::currentDataTag()));
        if (!bytes.isEmpty()) WriteFile(path, bytes);
        zor::review::ReviewWindow window;
        window.show();
        QVERIFY(window.OpenFile(m_path.toStdString()));
        // Zooms in first, so that a view set back to the whole record by the refused file would be
        // noticed.
        QTest::keyClick(&window, Qt::Key_Plus);
        const zor::review::ReviewPicture before = window.Picture();
        const QString title = window.windowTitle();
        QString shown;
        // The box is answered inside OpenFile, while shown is still alive, so capturing it by
        // reference is sound. Without accept the box would stay open and OpenFile would not
        // return. If no box appears, shown stays empty and the check of the message fails.
        WhenModal([&shown](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown = box->text();
                box->accept();
            }
        });
        QVERIFY(!window.OpenFile(path.toStdString()));
        QVERIFY2(shown.contains(said) && shown.contains(path), qPrintable(shown));
        QCOMPARE(window.windowTitle(), title);
        // Compares pointers: the window must still hold the very same loaded record, not an equal
        // one loaded again.
        QCOMPARE(window.Picture().main, before.main);
        QCOMPARE(window.Picture().span.timeFrom, before.span.timeFrom);
        QCOMPARE(window.Picture().span.timeTo, before.span.timeTo);
    }

private:
    // The record and the expected values are both made from these constants. Its points lie at 0
    // to 1999 * 0.25 = 499.75 s, and the spike is at 1200 * 0.25 = 300 s.
    static constexpr int kCount = 2000;
    static constexpr int kSpikeAt = 1200;
    static constexpr double kInterval = 0.25;
    // Deletes the folder and all files in it when the test object goes.
    QTemporaryDir m_dir;
    QByteArray m_bytes;
    QString m_path;
};

}  // namespace

// Provides main with the QApplication that widgets need and runs the class above. The .moc file
// has to be included because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(ReviewWindowTest)
#include "ReviewWindowTest.moc"
