#include "ui/ReaderTexts.h"

namespace ui {

// The two buttons' captions are spaced out with ideographic spaces, which a
// reader spells out one character at a time; the two PASS buttons would both
// be read as "PASS"; and the name box's instruction (press Enter last, for
// the name is taken as it stood before each key) is on the label above it,
// which a reader does not reach.
// clang-format off
const std::array<ReaderText, 10> ReaderTexts = {{
    {"Drive1",   nullptr,                     u"変換するファイルのあるドライブを選ぶ"},
    {"Dir1",     nullptr,                     u"変換するフォルダーを選ぶ。ダブルクリックか Enter で開く"},
    {"File1",    nullptr,                     u"名前が変わるファイルの一覧"},
    {"Command1", u"変換",                     u"一覧のファイルすべての名前の前に、名前と文字と数字を付ける"},
    {"Command2", u"おわり",                   u"プログラムを終わる"},
    {"Frame1",   nullptr,                     u"名前の次に付ける文字、A から J"},
    {"Frame2",   nullptr,                     u"文字の次に付ける数字、0 から 9"},
    {"Option11", u"PASS (File Name 1)",       u"文字を付けない"},
    {"Option22", u"PASS (File Name 2)",       u"数字を付けない"},
    {"Text1",    nullptr,                     u"最後に(Enter)を押す。キーを押すたびに、そのキーを押す前の名前が取り込まれる"},
}};
// clang-format on

QString folderAnnouncement(const QString &path, const QString &count)
{
    return QStringLiteral(u"%1、ファイル %2 件").arg(path, count);
}

QString previewAnnouncement(const QString &preview)
{
    return QStringLiteral(u"出来あがり %1").arg(preview);
}

} // namespace ui
