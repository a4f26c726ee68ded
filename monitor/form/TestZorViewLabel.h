// A reading label that reports clicks: the operator clicks a channel's reading to ask its device who it is.
#ifndef ZOR_MONITOR_TESTZORVIEWLABEL_H
#define ZOR_MONITOR_TESTZORVIEWLABEL_H

#include <QLabel>

namespace zor {

class OutputLabel : public QLabel {
    Q_OBJECT
public:
    explicit OutputLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

}  // namespace zor

#endif  // ZOR_MONITOR_TESTZORVIEWLABEL_H
