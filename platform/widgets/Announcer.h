#pragma once

#include <QWidget>

namespace platform {

// Tells a screen reader a short text without moving the focus. Qt 6.4 has no
// announcement of its own on Linux, but a reader speaks a notification when
// it is shown; this widget stands for that notification and is never drawn.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);
    // What was announced last; a reader reads it as the notification's name.
    QString text() const { return m_text; }

Q_SIGNALS:
    // A reader has just been told text (whether one listens or not).
    void told(const QString &text);

private:
    void tell();

    QString m_text;
    QString m_pending;
    bool m_telling = false; // m_pending waits to be told
};

} // namespace platform
