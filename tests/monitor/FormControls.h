// Finding the form's controls by their object names, as the form tests press and read them.
#ifndef ZOR_TESTS_FORMCONTROLS_H
#define ZOR_TESTS_FORMCONTROLS_H

#include <QString>
#include <QWidget>
#include <QtGlobal>

template <typename T>
T* Control(const QWidget& form, const QString& name) {
    T* control = form.findChild<T*>(name);
    if (control == nullptr) qFatal("no control %s", qPrintable(name));
    return control;
}

// Names of control families: Numbered("m_chkLed", 3) is "m_chkLed3".
inline QString Numbered(const char* family, int number) {
    return QString::fromLatin1(family) + QString::number(number);
}

#endif  // ZOR_TESTS_FORMCONTROLS_H
