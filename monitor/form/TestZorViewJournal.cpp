// The run journal as the form sees it: what it says in the status bar, Clear ending the run, a count
// reset starting a new one, and a record restored from the journal shown as it was left.
#include <QCoreApplication>

#include "TestZorView.h"

QString CTestZorView::JournalNoticeText(zor::JournalNotice notice) {
    switch (notice) {
    case zor::JournalNotice::Unwritable:
        return QCoreApplication::translate(
            "RunJournal",
            "The run journal cannot be written now; the measurement goes on, and its points go to the journal once "
            "it can be written again.");
    case zor::JournalNotice::Behind:
        return QCoreApplication::translate(
            "RunJournal", "The disk cannot keep up with the run journal: points are missing from it (the record keeps them).");
    case zor::JournalNotice::SetAside:
        return QCoreApplication::translate(
            "RunJournal", "The run journal was damaged: it is kept beside the new one, named with today's date.");
    case zor::JournalNotice::KeptForDelivery:
        return QCoreApplication::translate(
            "RunJournal", "The run journal is over its limits: runs the database does not hold whole yet are kept until "
                          "they are delivered.");
    case zor::JournalNotice::None: break;
    }
    return {};
}

void CTestZorView::JournalRecordCleared() {
    if (m_devices.m_pRunLog != nullptr) m_devices.m_pRunLog->EndRun(zor::RunEnd::Cleared);
}

// New, Open or a dropped file empty the record while a run goes on: the journal's run ends with the points
// it had, and the points from here go to a new run, so that restoring never mixes the two.
void CTestZorView::JournalRecordEmptied() {
    if (m_bRunning && m_pFormDevices) m_pFormDevices->cycle.RecordEmptied();
}

void CTestZorView::ShowRestoredRecord(int count, double nextElapsed, const bool (&present)[zor::kChannelCount]) {
    // The initialisation empties the record through the interval edit; the restored points come back after.
    OnInitialUpdate();
    m_doc.m_nCount = count;
    m_dElapsed = nextElapsed;
    for (int ch = 0; ch < kChannels; ++ch) m_bRestoredPresent[ch] = present[ch] ? 1 : 0;
    m_bShowRestored = true;
    DrawGraph();
}

void CTestZorView::ForgetRestoredChannels() { m_bShowRestored = false; }

const CTestZorView::ChannelFlags& CTestZorView::RecordChannels() const { return m_bShowRestored ? m_bRestoredPresent : m_bPresent; }
