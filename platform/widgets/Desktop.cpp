/*
 * Carries out the Desktop calls with Qt: the system beep, a modal message box with one OK button
 * over the set window, and the end of the event loop.
 */
#include "platform/widgets/Desktop.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void QtDesktop::beep()
{
    QApplication::beep();
}

void QtDesktop::messageBox(const Message &message)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Each message icon maps to Qt's own; None keeps NoIcon.
    switch (message.icon) {
    case MessageIcon::Stop:
        icon = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        icon = QMessageBox::Question;
        break;
    case MessageIcon::Exclamation:
        icon = QMessageBox::Warning;
        break;
    case MessageIcon::None:
        break;
    }
    QMessageBox box(icon, message.title, message.text, QMessageBox::Ok, m_window);
    // Names come from the disk: a file called "<b>x" must show as it is.
    box.setTextFormat(Qt::PlainText);
    // Escape dismisses the box as its one OK button does.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void QtDesktop::endProgram()
{
    QCoreApplication::exit(0);
}

} // namespace platform
