#include "core/BatchRename.h"

#include "platform/files/ErrorText.h"
#include "platform/files/NativeName.h"

namespace core {

QByteArray buildOldName(const QByteArray &folderPath, const QByteArray &name)
{
    return folderPath + '/' + name;
}

QByteArray BuildNewName(const QByteArray &folderPath, const RenameSettings &settings,
                        const QByteArray &name)
{
    return folderPath + '/' + platform::nativeName(settings.prefix()) + name;
}

BatchOutcome renameListedFiles(int count, const std::function<QByteArray(int)> &entryAt,
                               const QByteArray &folderPath, const RenameSettings &settings,
                               NameTable &table, const Renamer &rename)
{
    BatchOutcome outcome;
    outcome.listed = count;
    // Without a folder the paths would name files in "/", not the listed ones.
    if (folderPath.isEmpty()) {
        outcome.kind = BatchOutcome::NoFolder;
        return outcome;
    }
    if (count > NameTableSize) {
        outcome.kind = BatchOutcome::TooManyFiles;
        return outcome;
    }
    for (int i = 0; i < count; ++i)
        table[std::size_t(i)] = entryAt(i);

    const QByteArray prefix = platform::nativeName(settings.prefix());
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
        if (prefixAllowed)
            result =
                rename(buildOldName(folderPath, name), BuildNewName(folderPath, settings, name));
        if (!prefixAllowed || !result.ok()) {
            outcome.kind = BatchOutcome::Failed;
            outcome.failedName = name;
            outcome.newName = prefix + name;
            outcome.error = result.error;
            return outcome;
        }
        ++outcome.renamed;
    }
    return outcome;
}

platform::Message batchMessage(const BatchOutcome &outcome)
{
    const QString notice = QStringLiteral(u"お知らせ");
    switch (outcome.kind) {
    case BatchOutcome::Finished:
        return {QStringLiteral(u"もう、終わったヨ!!"), platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::NoFolder:
        return {QStringLiteral(u"先に、変換するファイルのあるフォルダーを選んでください。"
                               u"ファイルは一つも変換していません。"),
                platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::TooManyFiles:
        return {QStringLiteral(u"一度に変換できるファイルは%1個までです。"
                               u"このフォルダーには%2個のファイルがあります。"
                               u"ファイルは一つも変換していません。")
                    .arg(NameTableSize)
                    .arg(outcome.listed),
                platform::MessageIcon::Exclamation, notice};
    case BatchOutcome::Failed:
        break;
    }
    const QString reason = outcome.error == 0 ? QStringLiteral(u"ファイル名に「/」は使えません")
                                              : platform::errorText(outcome.error);
    return {QStringLiteral(
                u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
                u"それまでに%4個のファイルを変換しました。残りのファイルは変換していません。")
                .arg(platform::displayName(outcome.failedName),
                     platform::displayName(outcome.newName), reason,
                     QString::number(outcome.renamed)),
            platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")};
}

} // namespace core
