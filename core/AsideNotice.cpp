#include "core/AsideNotice.h"

#include "platform/files/ErrorText.h"
#include "platform/files/NativeName.h"

namespace core {

namespace {

// A name as the notice shows it: one of up to 255 bytes would fill the
// screen, so a long one keeps its start and its end (where the extension is).
QString shortName(const QByteArray &name)
{
    constexpr qsizetype keep = 24;
    const QList<uint> points = platform::displayName(name).toUcs4();
    if (points.size() <= 2 * keep + 1)
        return platform::displayName(name);
    const QList<uint> start = points.first(keep);
    const QList<uint> end = points.last(keep);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(start.constData()), keep) +
           QChar(u'…') +
           QString::fromUcs4(reinterpret_cast<const char32_t *>(end.constData()), keep);
}

} // namespace

platform::Message asideMessage(const QByteArray &folderPath,
                               const std::vector<platform::KeptAsideName> &kept)
{
    QString text = QStringLiteral(u"フォルダー「%1」に、前の変換が途中で止まったときの"
                                  u"隠しファイル（名前が「.」で始まるファイル）が残っています。"
                                  u"ほかの名前と同じファイルだと確かめられなかったので、"
                                  u"消さずに残しました。\n")
                       .arg(shortName(folderPath));
    const int shown = std::min(int(kept.size()), AsideNoticeNames);
    for (int i = 0; i < shown; ++i) {
        const platform::KeptAsideName &name = kept[std::size_t(i)];
        text += QStringLiteral(u"・「%1」").arg(shortName(name.name));
        text += name.visible.isEmpty() ? QStringLiteral(u"（同じファイルらしい名前はありません）")
                                       : QStringLiteral(u"（「%1」と同じファイルかもしれません）")
                                             .arg(shortName(name.visible));
        text += u'\n';
        if (name.error != 0)
            text += QStringLiteral(u"　理由: %1\n").arg(platform::errorText(name.error));
    }
    if (int(kept.size()) > shown)
        text += QStringLiteral(u"ほかに%1個あります。\n").arg(int(kept.size()) - shown);
    text += QStringLiteral(u"ファイルマネージャーで隠しファイルを表示して中身を確かめ、"
                           u"要らなければ消し、要るなら見える名前に変えてください。");
    return {text, platform::MessageIcon::Exclamation, QStringLiteral(u"お知らせ")};
}

} // namespace core
