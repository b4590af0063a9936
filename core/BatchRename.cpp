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
    for (int i = 0; i < count; ++i)
        table[std::size_t(i)] = entryAt(i);

    const QByteArray prefix = prefixBytes(settings);
    // A "/" would move the files into another folder, and a NUL would cut the
    // name short: neither can stand in a file name.
    const bool prefixAllowed = !prefix.contains('/') && !prefix.contains('\0');
    for (int i = 0; i < count; ++i) {
        const QByteArray &name = table[std::size_t(i)];
        if (prefix.isEmpty()) {
            ++outcome.renamed; // already bears its new name
            continue;
        }
        platform::FsResult result;
        // The next file's first look is taken while this one waits on its drive.
        if (prefixAllowed && i + 1 < count)
            platform::lookAhead(folder, table[std::size_t(i + 1)]);
        if (prefixAllowed)
            result = rename(folder, name, BuildNewName(prefix, name));
        if (!prefixAllowed || !result.ok()) {
            outcome.kind = BatchOutcome::Failed;
            outcome.failedName = name;
            outcome.newName = prefix + name;
            outcome.result = result;
            return outcome;
        }
        ++outcome.renamed;
    }
    return outcome;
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
    switch (outcome.kind) {
    case BatchOutcome::Finished:
        return {QStringLiteral(u"もう、終わったヨ!!"), platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::FolderChanged:
        return {QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                               u"置き換えられました。ファイルは一つも変換していません。\n"
                               u"フォルダーを開き直してください。")
                    .arg(platform::displayName(outcome.folderPath)),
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
                    .arg(platform::displayName(outcome.folderPath),
                         platform::errorText(outcome.folderError)),
                platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
    case BatchOutcome::Failed:
        break;
    }
    QString reason = platform::renameFailureText(outcome.result);
    if (outcome.result.ok()) // refused before any call: the name itself
        reason = outcome.newName.contains('/')
                     ? QStringLiteral(u"ファイル名に「/」は使えません。")
                     : QStringLiteral(u"ファイル名にNUL文字は使えません。");
    return {QStringLiteral(
                u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
                u"それまでに%4個のファイルを変換しました。残りのファイルは変換していません。")
                .arg(platform::displayName(outcome.failedName),
                     platform::displayName(outcome.newName), reason,
                     QString::number(outcome.renamed)),
            platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
}

} // namespace core
