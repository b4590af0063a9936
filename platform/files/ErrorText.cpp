/*
 * Turns errno values and rename outcomes into Japanese sentences for the user. errorText looks the
 * errno up in a fixed table, taking a row's rename wording when the operation is Renaming and the
 * row has one; any errno outside the table is named by its symbol. renameFailureText switches on
 * the FsFailure of an FsResult, hands plain errors to errorText, and fills in the hidden name or
 * file system name for the kinds that carry one.
 */
#include "platform/files/ErrorText.h"

#include "platform/files/Message.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// One row of the table: an errno, its general sentence, and optionally a sentence that replaces it
// when a rename met that errno.
struct Reason {
    int error;
    const char16_t *text;
    // The reason when a rename (or its link) met the error; null: as text.
    const char16_t *renaming = nullptr;
};

// The errors that a rename, a link or a folder listing can meet.
const Reason reasons[] = {
    {EEXIST, u"新しい名前のファイルがもうあります。"},
    {ENOTEMPTY, u"新しい名前のファイルがもうあります。"},
    {ENOENT, u"見つかりません（もう無いか、名前が変わっています）。"},
    {ENOTDIR, u"フォルダーではありません（もう無いか、ほかのものに置き換えられています）。"},
    {ENAMETOOLONG, u"名前が長すぎて、このドライブでは使えません。",
     u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。"},
    // sshfs answers these for a name that the server finds too long.
    {EBADMSG, u"ドライブの中身が壊れていて、読めません。",
     u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。"},
    {EFBIG, u"ファイルが大きすぎて、このドライブでは扱えません。",
     u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。"},
    {EUCLEAN, u"ドライブの中身が壊れていて、読めません。"},
    {EINVAL, u"このドライブがこの操作を受け付けませんでした。",
     u"新しい名前に、このドライブでは使えない文字が入っています"
     u"（たとえば : ? * \" < > | など）。その文字を使わない名前にしてください。"},
    {EILSEQ, u"このドライブでは扱えない文字の名前です。",
     u"新しい名前に、このドライブでは使えない文字が入っています"
     u"（たとえば : ? * \" < > | など）。その文字を使わない名前にしてください。"},
    {EACCES, u"許可されていません（このフォルダーを読む権限がありません）。",
     u"許可されていません（このフォルダーのファイルの名前を変える権限がありません）。"},
    {EPERM, u"許可されていません（このフォルダーを読む権限がありません）。",
     u"許可されていません（このファイルの名前を変える権限がありません）。"},
    {EROFS, u"書き込みできないドライブです（読み取り専用です）。"},
    {ENOSPC, u"ドライブがいっぱいです。空きを作ってから、やり直してください。"},
    {EDQUOT, u"使える容量の上限に達しています。いらないファイルを消してから、やり直してください。"},
    {EMLINK, u"このファイルにはこれ以上名前を付けられません（リンクの数が上限です）。"},
    {EBUSY, u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。"},
    {ETXTBSY, u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。"},
    {EIO, u"ドライブの読み書きに失敗しました。ドライブやケーブルの状態を確かめてください。"},
    {ENOTCONN, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {ECONNABORTED, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {ECONNRESET, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {ENETDOWN, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {ENETUNREACH, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {EHOSTUNREACH, u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"},
    {ETIMEDOUT, u"ドライブが応答しません。ネットワークや機器の接続を確かめてください。"},
    {ESTALE, u"フォルダーがほかの場所で消されたか、移されました。フォルダーを開き直してください。"},
    {EXDEV, u"別のドライブへは移せません。"},
    {ELOOP, u"リンクがたどれません（リンクが多すぎるか、輪になっています）。"},
    {EMFILE, u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。"},
    {ENFILE, u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。"},
    {ENOMEM, u"メモリーが足りません。ほかのプログラムを閉じてから、やり直してください。"},
};

} // namespace

QString errorText(int error, FileOperation operation)
{
    // A linear scan in which the first row with a matching errno decides; the table is small, so
    // no lookup structure is needed.
    for (const Reason &reason : reasons) {
        if (reason.error != error)
            continue;
        // For example, EINVAL while Renaming gives the row's sentence about characters the drive
        // refuses, while Reading gives the general text; EROFS has no rename sentence, so both
        // operations get the same text.
        const bool renaming = operation == FileOperation::Renaming && reason.renaming;
        return QString::fromUtf16(renaming ? reason.renaming : reason.text);
    }
    // The system's own description is English: name the error instead.
    const char *name = ::strerrorname_np(error);
    // strerrorname_np (glibc) gives the symbol, such as "EAGAIN", or null for a number it does not
    // know; then the text shows "errno N" instead, e.g. "errno 9999".
    return QStringLiteral(u"予期しないエラーです（%1）。")
        .arg(name ? QString::fromLatin1(name) : QStringLiteral("errno %1").arg(error));
}

QString renameFailureText(const FsResult &result)
{
    // Each enumerator returns its own text, so adding an FsFailure kind needs a case here or it
    // falls through to the empty result below.
    switch (result.failure) {
    case FsFailure::None:
        return {};
    case FsFailure::Error:
        // A plain errno from the rename, worded as a rename failure.
        return errorText(result.error, FileOperation::Renaming);
    case FsFailure::ChangedMeanwhile:
        return QStringLiteral(u"名前を変えている間に、ほかのプログラムがこのファイルを"
                              u"置き換えたか消したため、ここで止めました。"
                              u"ファイルは失われていません。");
    case FsFailure::StoppedAnswering:
        return QStringLiteral(u"ドライブが応答しなくなりました（ファイルは元の名前のまま"
                              u"残っています）。ネットワークや機器の接続を確かめてください。");
    case FsFailure::NowAFolder:
        return QStringLiteral(u"一覧を表示した後で、この名前はフォルダーに置き換えられています。"
                              u"フォルダーの名前は変えません。");
    case FsFailure::NotAsListed:
        return QStringLiteral(u"一覧を表示した後で、この名前のファイルがほかのファイルに"
                              u"置き換えられたか、書き換えられました。表示していないファイルの"
                              u"名前は変えません。フォルダーを開き直してください。");
    case FsFailure::SecondNameLeft:
        // The errno's sentence comes first, then a note quoting the hidden second name that may
        // still point at the file, so the user learns both why it stopped and what remains.
        return errorText(result.error, FileOperation::Renaming) +
               QStringLiteral(u"このファイルには、新しい名前のほかに「%1」という名前も"
                              u"残っていることがあります（同じファイルの二つの名前です）。")
                   .arg(quoted(result.asideName));
    case FsFailure::KeptAside:
        return QStringLiteral(u"名前を変えている間に、ほかのプログラムが元の名前でファイルを"
                              u"保存しました。そのファイルは「%1」という名前で残しています"
                              u"（同じフォルダーの隠しファイルです）。ファイルは失われていません。")
            .arg(quoted(result.asideName));
    // result.fileSystem comes from fileSystemName and may be empty; a fixed placeholder word is
    // shown then instead of a quoted name.
    case FsFailure::NoSafeRename:
        return QStringLiteral(u"このドライブの形式（%1）では、ほかのファイルを置き換える"
                              u"おそれなしに名前を変えることができません。"
                              u"ファイルを別の形式のドライブにコピーしてから変換するか、"
                              u"このドライブをカーネル標準のドライバーでマウントし直してください。")
            .arg(result.fileSystem.isEmpty() ? QStringLiteral(u"不明") : quoted(result.fileSystem));
    }
    // Reached only for a failure value that matches none of the cases above.
    return {};
}

} // namespace platform
