#include "core/BatchRename.h"

#include "platform/files/ErrorText.h"
#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"

namespace core {

QByteArray prefixBytes(const RenameSettings &settings)
{
    return platform::nativeName(settings.prefix());
}

QByteArray BuildNewName(const QByteArray &prefix, const QByteArray &name)
{
    return prefix + name;
}

int refusedCharacter(const QString &prefix)
{
    for (const QChar c : prefix)
        if (c == u'/' || platform::isControl(c.unicode()))
            return c.unicode();
    return -1;
}

BatchOutcome renameListedFiles(int count, const std::function<QByteArray(int)> &entryAt,
                               const platform::FolderHandle &folder, const QByteArray &folderPath,
                               const RenameSettings &settings, NameTable &table,
                               const Renamer &rename)
{
    BatchOutcome outcome;
    outcome.listed = count;
    outcome.folderPath = folderPath;
    if (count > NameTableSize) {
        outcome.kind = BatchOutcome::TooManyFiles;
        return outcome;
    }
    // The names belong to the folder that was listed: if its path now leads
    // elsewhere (moved, made anew, a parent swapped for a link, unmounted),
    // renaming there would touch files that were never shown.
    if (count > 0) {
        const int place = platform::folderPlaceInTime(folder, folderPath);
        if (place == platform::FolderHandle::Elsewhere) {
            outcome.kind = BatchOutcome::FolderChanged;
            return outcome;
        }
        if (place != 0) {
            outcome.kind = BatchOutcome::FolderUnread;
            outcome.folderError = place;
            return outcome;
        }
    }
    // What a run cut short left: settled before anything else changes, so
    // that a hidden second name never outlives the file's visible one unseen.
    if (count > 0 || (folder.isOpen() && platform::folderPlaceInTime(folder, folderPath) == 0)) {
        platform::AsideSettlement settled = platform::settleAsideNames(folder);
        outcome.keptAside = std::move(settled.kept);
        outcome.givenBack = std::move(settled.givenBack);
    }
    for (int i = 0; i < count; ++i)
        table[std::size_t(i)] = entryAt(i);

    const QByteArray prefix = prefixBytes(settings);
    const int refused = refusedCharacter(settings.prefix());
    int made = 0; // renames the drive has made, not names left as they were
    // A rename reaches the device only when the drive's journal or cache is
    // written out, seconds later: the message must not come before it.
    const auto synced = [&] {
        if (made > 0) {
            const platform::FolderSync sync = folder.sync();
            if (sync.kind == platform::FolderSync::Failed)
                outcome.syncError = sync.error;
        }
        return outcome;
    };
    for (int i = 0; i < count; ++i) {
        const QByteArray &name = table[std::size_t(i)];
        if (prefix.isEmpty()) {
            ++outcome.renamed; // already bears its new name
            continue;
        }
        platform::FsResult result;
        // The next file's first look is taken while this one waits on its drive.
        if (refused < 0 && i + 1 < count)
            platform::lookAhead(folder, table[std::size_t(i + 1)]);
        if (refused < 0)
            result = rename(folder, name, BuildNewName(prefix, name));
        if (refused >= 0 || !result.ok()) {
            outcome.kind = BatchOutcome::Failed;
            outcome.failedName = name;
            outcome.newName = prefix + name;
            outcome.result = result;
            outcome.refused = refused;
            return synced();
        }
        ++outcome.renamed;
        ++made;
    }
    return synced();
}

BatchOutcome unreadFolder(const QByteArray &folderPath, int error)
{
    BatchOutcome outcome;
    outcome.kind = BatchOutcome::FolderUnread;
    outcome.folderPath = folderPath;
    outcome.folderError = error;
    return outcome;
}

platform::Message batchMessage(const BatchOutcome &outcome)
{
    const QString notice = QStringLiteral(u"お知らせ");
    // The renames are made, but the drive could not say that it holds them:
    // a power cut or a drive pulled out now may bring the old names back.
    const QString notOnDevice =
        QStringLiteral(u"変換した%1個のファイルの新しい名前を、ドライブに書き込めたかどうか"
                       u"確かめられませんでした。ドライブを取り外したり電源を切ったりすると、"
                       u"元の名前に戻るおそれがあります。");
    switch (outcome.kind) {
    case BatchOutcome::Finished:
        if (outcome.syncError != 0)
            return {notOnDevice.arg(outcome.renamed) + QStringLiteral(u"\n理由: ") +
                        platform::errorText(outcome.syncError),
                    platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
        return {QStringLiteral(u"もう、終わったヨ!!"), platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::FolderChanged:
        return {QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                               u"置き換えられました。ファイルは一つも変換していません。\n"
                               u"フォルダーを開き直してください。")
                    .arg(platform::quoted(outcome.folderPath)),
                platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::TooManyFiles:
        // The list stops at its limit, so a full list may stand for many more.
        return {QStringLiteral(u"一度に変換できるファイルは%1個までです。"
                               u"このフォルダーには%2個%3のファイルがあります。"
                               u"ファイルは一つも変換していません。")
                    .arg(NameTableSize)
                    .arg(outcome.listed)
                    .arg(outcome.listed >= platform::MaxListedFiles ? QStringLiteral(u"以上")
                                                                    : QString()),
                platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::FolderUnread:
        return {QStringLiteral(u"フォルダー「%1」を読めなかったため、"
                               u"ファイルは一つも変換していません。\n理由: %2")
                    .arg(platform::quoted(outcome.folderPath),
                         platform::errorText(outcome.folderError)),
                platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
    case BatchOutcome::Failed:
        break;
    }
    QString reason = platform::renameFailureText(outcome.result);
    if (outcome.refused == u'/')
        reason = QStringLiteral(u"ファイル名に「/」は使えません。");
    else if (outcome.refused >= 0)
        reason = QStringLiteral(u"新しい名前に、ファイル名には使えない制御文字（%1）が"
                                u"入っています。名前の欄から取り除いて、(Enter)を押して"
                                u"ください。")
                     .arg(platform::controlName(char32_t(outcome.refused)));
    QString text =
        QStringLiteral(
            u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
            u"それまでに%4個のファイルを変換しました。残りのファイルは変換していません。")
            .arg(platform::quoted(outcome.failedName), platform::quoted(outcome.newName), reason,
                 QString::number(outcome.renamed));
    if (outcome.syncError != 0)
        text += u'\n' + notOnDevice.arg(outcome.renamed) + QStringLiteral(u"\n理由: ") +
                platform::errorText(outcome.syncError);
    return {text, platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
}

} // namespace core
