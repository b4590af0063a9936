#include "platform/widgets/DriveList.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace platform {

namespace {

// The drive list as a screen reader reads it. Qt's own drop-down gives its
// shown entry as its name on Linux (a reader says "/" and nothing else). This
// one is named by its accessible name followed by the shown drive, for a
// reader says a focused drop-down's name and role but not its value
// (「ドライブ /home コンボボックス」). Its value is also the shown drive, and
// the entry's row is its numeric value: a reader reads a focused control
// again when that changes, so choosing another drive is read out too (Qt 6.4
// gives a drop-down no other change that Orca reads). Its drop-down list is
// its one child.
class DriveListAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DriveListAccessible(DriveList *list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString drive = list()->currentText();
            const QString name = QAccessibleWidget::text(t);
            return drive.isEmpty() ? name : name + u' ' + drive;
        }
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return list()->currentIndex(); }
    // The drive is chosen in the list only, as the user chooses it.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return std::max(0, list()->count() - 1); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    DriveList *list() const { return static_cast<DriveList *>(widget()); }
};

QAccessibleInterface *driveListAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(DriveList::staticMetaObject.className()))
        return new DriveListAccessible(static_cast<DriveList *>(object));
    return nullptr;
}

} // namespace

DriveList::DriveList(const DriveSource &source, QWidget *parent)
    : QComboBox(parent), m_source(source)
{
    static const bool readable = (QAccessible::installFactory(driveListAccessible), true);
    Q_UNUSED(readable);
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::selectionChanged);
}

void DriveList::showInitial(const QByteArray &folder)
{
    const QSignalBlocker blocker(this);
    m_drive = driveHolding(reload(), folder);
    setCurrentIndex(indexOf(m_drive));
}

void DriveList::setDrive(const QString &drive)
{
    if (drive == m_drive)
        return;
    setCurrentIndex(indexOf(drive)); // raises driveChanged through selectionChanged
}

void DriveList::showPopup()
{
    {
        const QSignalBlocker blocker(this);
        reload();
        setCurrentIndex(indexOf(m_drive));
    }
    QComboBox::showPopup();
}

QList<Drive> DriveList::reload()
{
    clear();
    const QList<Drive> drives = m_source.drives();
    for (const Drive &drive : drives) {
        const QString shown = drive.volumeName.isEmpty()
                                  ? drive.path
                                  : QStringLiteral(u"%1  [%2]").arg(drive.path, drive.volumeName);
        addItem(shown, drive.path);
    }
    return drives;
}

int DriveList::indexOf(const QString &drive)
{
    int index = findData(drive);
    if (index < 0) {
        // Keep a drive that went away selectable, so that the selection never
        // changes behind the user's back.
        const QSignalBlocker blocker(this);
        addItem(drive, drive);
        index = count() - 1;
    }
    return index;
}

void DriveList::selectionChanged(int index)
{
    const QString drive = itemData(index).toString();
    if (index < 0 || drive == m_drive)
        return;
    m_drive = drive;
    Q_EMIT driveChanged();
}

} // namespace platform
