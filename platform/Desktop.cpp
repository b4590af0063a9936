/*
 * Puts Desktop on Qt: the system beep, a modal box with one OK button, and leaving the event loop.
 */
#include "platform/Desktop.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void QtDesktop::beep()
{
    QApplication::beep();
}

int QtDesktop::messageBox(const QString &text, int flags, const QString &title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The whole flags value is matched, so only 16, 32 or 48 gets an icon; any other value shows
    // none.
    switch (flags) {
    case StopIcon:
        icon = QMessageBox::Critical;
        break;
    case QuestionIcon:
        icon = QMessageBox::Question;
        break;
    case ExclamationIcon:
        icon = QMessageBox::Warning;
        break;
    default:
        break;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, m_window);
    // Escape closes the box as OK.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return 1;
}

void QtDesktop::endProgram()
{
    QCoreApplication::exit(0);
}

} // namespace platform
