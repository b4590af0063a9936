#include "core/AsideNotice.h"

#include "platform/files/ErrorText.h"
#include "platform/files/NativeName.h"

namespace core {

namespace {

// A name as the notice shows it: one of up to 255 bytes would fill the
// screen, so a long one keeps its start and its end (where the extension is),
// whole characters only.
QString shortName(const QByteArray &name)
{
    constexpr qsizetype keep = 24;
    const QString text = platform::displayName(name);
    const auto pairAt = [&](qsizetype i) {
        return i + 1 < text.size() && text.at(i).isHighSurrogate() &&
               text.at(i + 1).isLowSurrogate();
    };
    qsizetype head = 0; // UTF-16 units of the first keep characters
    for (qsizetype n = 0; n < keep && head < text.size(); ++n)
        head += pairAt(head) ? 2 : 1;
    qsizetype tail = text.size(); // where the last keep characters start
    for (qsizetype n = 0; n < keep && tail > head; ++n)
        tail -= tail >= 2 && pairAt(tail - 2) ? 2 : 1;
    // Shortened only where at least two characters would go.
    qsizetype between = 0;
    for (qsizetype i = head; i < tail && between < 2; ++between)
        i += pairAt(i) ? 2 : 1;
    if (between < 2)
        return text;
    return text.first(head) + QChar(u'…') + text.sliced(tail);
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
