#include "platform/files/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace platform {

QString errorText(int error)
{
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral(u"新しい名前のファイルがもうあります");
    case ENOENT:
        return QStringLiteral(u"見つかりません（もう無いか、名前が変わっています）");
    case ENAMETOOLONG:
        return QStringLiteral(u"名前が長すぎます");
    case EACCES:
    case EPERM:
        return QStringLiteral(u"許可されていません");
    case EROFS:
        return QStringLiteral(u"書き込みできないドライブです");
    case EOPNOTSUPP:
        return QStringLiteral(
            u"このドライブでは、ほかのファイルを消すおそれなしに名前を変えられません");
    case EXDEV:
        return QStringLiteral(u"別のドライブへは移せません");
    case ETIMEDOUT:
        return QStringLiteral(u"ドライブが応答しません");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace platform
