#include "platform/widgets/InterfaceFace.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

namespace platform {

bool isTypewriterFace(const QString &face)
{
    // Asked for the application's face and again for the window's: each face
    // is measured once, as loading one at a new size is not free at start.
    static QHash<QString, bool> known;
    if (const auto found = known.constFind(face); found != known.constEnd())
        return *found;
    bool typewriter = QFontDatabase::isFixedPitch(face);
    if (!typewriter) {
        // fontconfig files IPAGothic and the Noto Mono CJK faces as "dual" or
        // not at all, which Qt does not count as fixed pitch: measure instead.
        QFont font(face);
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setPixelSize(40);
        const QFontMetricsF metrics(font);
        typewriter = metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W');
    }
    known.insert(face, typewriter);
    return typewriter;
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
