// Boards whose clocks drift against the PC's, measured through the form at the timer's real pace: every
// stored point reads each board's steady current, although a tick finds no record of the slow board now
// and then and two of the fast one.
#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "SimulatedFormFixture.h"

class DriftingBoardsFormTest : public SimulatedFormFixture {
    Q_OBJECT

private slots:
    void initTestCase() { UseBench(ZOR_DRIFTING_BENCH); }
    void init() { MakeForm(); }
    void cleanup() { DestroyForm(); }

    // Enough points that the slow board leaves a whole interval without a record at least once and the
    // fast one brings two records to one tick: 25 ticks of 100 ms hold at most 24 of 105 ms and at least
    // 26 of 95 ms; three 1 s intervals hold at most 29 and at least 31.
    void everyPointReadsEachBoardsCurrent_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("points");
        QTest::newRow("0.1 s") << "0.1" << 25;
        QTest::newRow("1.0 s") << "1.0" << 3;
    }

    void everyPointReadsEachBoardsCurrent() {
        QFETCH(QString, interval);
        QFETCH(int, points);
        Click("btnDetect");
        QVERIFY(m_view->m_bPresent[4] && m_view->m_bPresent[5]);
        Control<QLineEdit>(*m_view, "edInterval")->setText(interval);
        Click("btnStart");
        QTRY_VERIFY_WITH_TIMEOUT(m_doc->m_nCount >= points, 30000);
        Click("btnStart");

        const double expected[] = {2.5, 54.321};
        for (int point = 0; point < m_doc->m_nCount; ++point) {
            for (int port = 0; port < 2; ++port) {
                const double value = m_doc->m_dValue[4 + port][point];
                QVERIFY2(std::abs(value - expected[port]) < 1e-9,
                         qPrintable(QString("point %1, output %2: %3").arg(point).arg(5 + port).arg(value, 0, 'g', 17)));
            }
        }
        QCOMPARE(Control<QLabel>(*m_view, "stOutput5")->text(), QString("2.500 uA"));
        QCOMPARE(Control<QLabel>(*m_view, "stOutput6")->text(), QString("54.32 uA"));
    }
};

QTEST_MAIN(DriftingBoardsFormTest)
#include "DriftingBoardsFormTest.moc"
