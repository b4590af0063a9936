#include "platform/widgets/InterfaceFace.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace platform {

bool isTypewriterFace(const QString &face)
{
    if (QFontDatabase::isFixedPitch(face))
        return true;
    // fontconfig files IPAGothic and the Noto Mono CJK faces as "dual" or
    // not at all, which Qt does not count as fixed pitch: measure instead.
    QFont font(face);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W');
}

QString proportionalInterfaceFace(const QFont &desktopFont)
{
    const QString face = QFontInfo(desktopFont).family();
    return isTypewriterFace(face) ? QStringLiteral(u"IPAPGothic") : face;
}

void useProportionalApplicationFace()
{
    QFont font = QApplication::font();
    const QString face = proportionalInterfaceFace(font);
    if (face == QFontInfo(font).family())
        return;
    font.setFamilies({face});
    QApplication::setFont(font);
}

} // namespace platform
