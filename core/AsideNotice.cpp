/*
 * Builds the notice that follows a run when it settled hidden names left by a run cut short. A
 * paragraph on names given back comes first, listing each file by the name it got back; when
 * nothing was kept, that paragraph alone is the message. Otherwise the kept paragraph follows,
 * each hidden name with its likely visible twin and any error, then the advice. Both lists go
 * through listed, which caps them.
 */
#include "core/AsideNotice.h"

#include "platform/files/ErrorText.h"
#include "platform/files/Message.h"

#include <algorithm>

namespace core {

namespace {

// Lists at most AsideNoticeNames names one by one, and counts the rest.
template <class Line> QString listed(const std::vector<platform::KeptAsideName> &names, Line line)
{
    QString text;
    // With 13 names and a cap of 10, ten lines are built and one more says that 3 others remain.
    const int shown = std::min(int(names.size()), AsideNoticeNames);
    for (int i = 0; i < shown; ++i)
        text += line(names[std::size_t(i)]);
    if (int(names.size()) > shown)
        text += QStringLiteral(u"ほかに%1個あります。\n").arg(int(names.size()) - shown);
    return text;
}

} // namespace

platform::Message asideMessage(const QByteArray &folderPath,
                               const std::vector<platform::KeptAsideName> &kept,
                               const std::vector<platform::KeptAsideName> &givenBack)
{
    QString back;
    if (!givenBack.empty()) {
        back = QStringLiteral(u"フォルダー「%1」で、前の変換が途中で止まって隠しファイルに"
                              u"なっていたファイルに、元の名前を戻しました。"
                              u"今回の変換では、名前を変えていません。\n")
                   .arg(platform::quoted(folderPath));
        // Given-back files are shown by the visible name they got back, not by the hidden one they
        // had.
        back += listed(givenBack, [](const platform::KeptAsideName &name) {
            return QStringLiteral(u"・「%1」\n").arg(platform::quoted(name.visible));
        });
        if (kept.empty()) {
            back.chop(1); // the last line ends the message
            return {back, platform::MessageIcon::Exclamation, QStringLiteral(u"お知らせ")};
        }
    }
    QString text =
        back + QStringLiteral(u"フォルダー「%1」に、前の変換が途中で止まったときの"
                              u"隠しファイル（名前が「.」で始まるファイル）が残っています。"
                              u"ほかの名前と同じファイルだと確かめられなかったので、"
                              u"消さずに残しました。\n")
                   .arg(platform::quoted(folderPath));
    text += listed(kept, [](const platform::KeptAsideName &name) {
        QString line = QStringLiteral(u"・「%1」").arg(platform::quoted(name.name));
        // An empty visible means that no file in the folder looked like this one's twin.
        line += name.visible.isEmpty() ? QStringLiteral(u"（同じファイルらしい名前はありません）")
                                       : QStringLiteral(u"（「%1」と同じファイルかもしれません）")
                                             .arg(platform::quoted(name.visible));
        line += u'\n';
        // A non-zero error is why the name could not be looked at, removed or given back; its
        // reason goes on its own indented line under the name.
        if (name.error != 0)
            line += QStringLiteral(u"　理由: %1\n").arg(platform::errorText(name.error));
        return line;
    });
    text += QStringLiteral(u"ファイルマネージャーで隠しファイルを表示して中身を確かめ、"
                           u"要らなければ消し、要るなら見える名前に変えてください。");
    return {text, platform::MessageIcon::Exclamation, QStringLiteral(u"お知らせ")};
}

} // namespace core
