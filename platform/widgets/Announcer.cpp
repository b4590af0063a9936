#include "platform/widgets/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <utility>

namespace platform {

namespace {

// A notification whose name is the text told last.
class AnnouncerAccessible final : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<Announcer *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *announcerAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new AnnouncerAccessible(static_cast<Announcer *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    static const bool readable = (QAccessible::installFactory(announcerAccessible), true);
    Q_UNUSED(readable);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::announce(const QString &text)
{
    // Told once the event that caused it has been handled, so that a reader
    // says first what the control itself says about that event (the drive
    // chosen, the option selected), then its outcome. A second text in the
    // same turn replaces the first.
    m_pending = text;
    if (!std::exchange(m_telling, true))
        QMetaObject::invokeMethod(this, &Announcer::tell, Qt::QueuedConnection);
}

void Announcer::tell()
{
    m_telling = false;
    m_text = std::exchange(m_pending, QString());
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    Q_EMIT told(m_text);
}

} // namespace platform
