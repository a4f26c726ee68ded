// The run journal as the form sees it: what it says in the status bar, Clear ending the run, and a record
// restored from the journal shown as it was left.
#include <QCoreApplication>

#include "TestZorView.h"

QString CTestZorView::JournalNoticeText(zor::JournalNotice notice) {
    switch (notice) {
    case zor::JournalNotice::Unwritable:
        return QCoreApplication::translate(
            "RunJournal", "The run journal cannot be written; the measurement goes on without it.");
    case zor::JournalNotice::Behind:
        return QCoreApplication::translate(
            "RunJournal", "The disk cannot keep up with the run journal: points are missing from it (the record keeps them).");
    case zor::JournalNotice::None: break;
    }
    return {};
}

void CTestZorView::JournalRecordCleared() {
    if (m_devices.m_pRunLog != nullptr) m_devices.m_pRunLog->EndRun(zor::RunEnd::Cleared);
}

void CTestZorView::ShowRestoredRecord(int count, double nextElapsed) {
    // The initialisation empties the record through the interval edit; the restored points come back after.
    OnInitialUpdate();
    m_doc.m_nCount = count;
    m_dElapsed = nextElapsed;
    DrawGraph();
}
