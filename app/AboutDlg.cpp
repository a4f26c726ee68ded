#include "AboutDlg.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "ProgramIcon.h"

namespace {

// Template 100, 170 by 62 dialog units, placed as the form is: x px = x * 1.75, y px = y * 1.875.
int X(int dlu) { return static_cast<int>(dlu * 1.75 + 0.5); }
int Y(int dlu) { return static_cast<int>(dlu * 1.875 + 0.5); }

}  // namespace

CAboutDlg::CAboutDlg(int versionMajor, int versionMinor, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Zor"));
    setFixedSize(X(170), Y(62));
    setWindowIcon(zor::ProgramIcon());
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("stIcon"));
    icon->setPixmap(zor::ProgramIcon().pixmap(32, 32));
    icon->setGeometry(X(14), Y(14), 32, 32);
    m_stVersion = new QLabel(VersionText(versionMajor, versionMinor), this);
    m_stVersion->setObjectName(QStringLiteral("stVersion"));
    m_stVersion->setGeometry(X(42), Y(14), X(119), Y(8));
    auto* notice = new QLabel(tr("Bench monitor for Zor modules"), this);
    notice->setGeometry(X(42), Y(26), X(119), Y(8));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setGeometry(X(113), Y(41), X(50), Y(14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    for (QLabel* label : {m_stVersion, notice}) label->setTextFormat(Qt::PlainText);
}

// Only the Japanese template gives its version line an ID, so only there does the version read at
// start-up replace the template's text; the English line keeps its fixed text whatever the version.
QString CAboutDlg::VersionText(int versionMajor, int versionMinor) {
    if (QLocale().language() != QLocale::Japanese) return QStringLiteral("ZORT, Version 1.2");
    return QStringLiteral("Zor, Version %1.%2").arg(versionMajor).arg(versionMinor);
}
