#include "core/AsideNotice.h"

#include "platform/files/ErrorText.h"
#include "platform/files/Message.h"

namespace core {

platform::Message asideMessage(const QByteArray &folderPath,
                               const std::vector<platform::KeptAsideName> &kept)
{
    QString text = QStringLiteral(u"フォルダー「%1」に、前の変換が途中で止まったときの"
                                  u"隠しファイル（名前が「.」で始まるファイル）が残っています。"
                                  u"ほかの名前と同じファイルだと確かめられなかったので、"
                                  u"消さずに残しました。\n")
                       .arg(platform::quoted(folderPath));
    const int shown = std::min(int(kept.size()), AsideNoticeNames);
    for (int i = 0; i < shown; ++i) {
        const platform::KeptAsideName &name = kept[std::size_t(i)];
        text += QStringLiteral(u"・「%1」").arg(platform::quoted(name.name));
        text += name.visible.isEmpty() ? QStringLiteral(u"（同じファイルらしい名前はありません）")
                                       : QStringLiteral(u"（「%1」と同じファイルかもしれません）")
                                             .arg(platform::quoted(name.visible));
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
