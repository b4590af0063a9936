#pragma once

#include "TestSupport.h"

#include "platform/files/Drives.h"
#include "platform/widgets/Desktop.h"

#include "ui/Form1.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// Records beeps and message boxes in the order they came, and answers each
// box at once, so that no test ever waits for a person.
class RecordingDesktop final : public platform::Desktop {
public:
    QStringList events; // "beep" or "box:<title>"
    QList<platform::Message> boxes;
    int ends = 0;
    std::function<void()> whenShown; // called as a box is shown

    void beep() override { events.append(QStringLiteral("beep")); }
    void messageBox(const platform::Message &message) override
    {
        events.append(QStringLiteral("box:") + message.title);
        boxes.append(message);
        if (whenShown)
            whenShown();
    }
    void endProgram() override { ++ends; }
};

// A set of drives of the test's choosing: mount points that are real folders
// (ready) or paths that do not exist (a drive that is not ready).
class FakeDrives final : public platform::DriveSource {
public:
    QList<platform::Drive> list;
    QList<platform::Drive> drives() const override { return list; }
};

// The control of the window by its name. When the window lacks it, the case
// fails, and what is left of the case works on a blank stand-in (kept in
// standIns), so that it goes on to fail rather than crash and take the cases
// after it down with it.
template <class T>
T *controlOrStandIn(const QWidget *form, const QString &name, const platform::DriveSource &drives,
                    std::vector<std::unique_ptr<QWidget>> &standIns)
{
    T *widget = form ? form->findChild<T *>(name) : nullptr;
    if (!widget) {
        QTest::qFail(qPrintable(QStringLiteral("no control ") + name), __FILE__, __LINE__);
        if constexpr (std::is_constructible_v<T, const platform::DriveSource &>)
            widget = new T(drives);
        else
            widget = new T;
        standIns.emplace_back(widget);
    }
    return widget;
}

// The real window, started in a folder of a fresh temporary tree, with drives
// of the test's making and a desktop that records instead of showing. Each
// test has a home folder of its own, outside the tree.
class WindowFixture {
protected:
    std::unique_ptr<PrivateHome> m_home;
    std::unique_ptr<TempFolder> m_root;
    FakeDrives m_drives;
    RecordingDesktop m_desktop;
    std::unique_ptr<ui::Form1> m_form;

    void makeTree()
    {
        m_home = std::make_unique<PrivateHome>();
        QVERIFY2(m_home->ok(), "no private home and working folder");
        m_root = std::make_unique<TempFolder>();
        m_desktop = RecordingDesktop();
        m_drives.list.clear();
    }
    // Starts the window as the program does, in folder of the tree.
    void startIn(const QByteArray &folder)
    {
        // On failure the window still starts (elsewhere), so that the test
        // goes on to fail rather than use a window that is not there.
        if (::chdir(m_root->file(folder).constData()) != 0)
            QTest::qFail("cannot enter the start folder", __FILE__, __LINE__);
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
    }
    void removeTree()
    {
        m_form.reset();
        m_standIns.clear();
        m_home.reset(); // back to the test program's own working folder
        m_root.reset();
    }

    template <class T = QWidget> T *control(const QString &name) const
    {
        return controlOrStandIn<T>(m_form.get(), name, m_drives, m_standIns);
    }

    // The control that has the keyboard focus. When none has it (the window
    // lost it), the case fails and goes on with a blank stand-in, as for a
    // missing control.
    QWidget *focused() const
    {
        if (QWidget *widget = QApplication::focusWidget())
            return widget;
        QTest::qFail("no control has the keyboard focus", __FILE__, __LINE__);
        return m_standIns.emplace_back(std::make_unique<QWidget>()).get();
    }

private:
    mutable std::vector<std::unique_ptr<QWidget>> m_standIns;
};
