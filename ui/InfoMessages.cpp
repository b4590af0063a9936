/*
 * Builds the version and help message texts and titles, and shows each in a desktop message box:
 * the version box with no icon, the help box with a question icon. FinishProgram leaves ending the
 * program to the desktop.
 */
#include "ui/InfoMessages.h"

namespace ui {

QString versionMessageText()
{
    // The credits end in four blanks, then the home page, then two blanks.
    return QStringLiteral(
               u"ミモザ File Name  Version 5.1    By K.Velluto  with Marrowby  Orvenna    ") +
           QStringLiteral(PROJECT_HOMEPAGE_URL) + QStringLiteral(u"  ");
}

QString versionMessageTitle()
{
    // The leading ideographic spaces are part of the title as it is shown.
    return QStringLiteral(u"　　バージョン 情報");
}

QString helpMessageText()
{
    return QStringLiteral(
        u"別に有りません。ただ File name を入れたときは必ず リターンKey を押して下さい。"
        u"一応 html形式 の使い方 など見てください。");
}

QString helpMessageTitle()
{
    // The ideographic spaces between the characters space the title out.
    return QStringLiteral(u"　　ヘ　ル　プ　？");
}

void ShowVersionMessage(platform::Desktop &desktop)
{
    desktop.messageBox({versionMessageText(), platform::MessageIcon::None, versionMessageTitle()});
}

void ShowHelpMessage(platform::Desktop &desktop)
{
    desktop.messageBox({helpMessageText(), platform::MessageIcon::Question, helpMessageTitle()});
}

void FinishProgram(platform::Desktop &desktop)
{
    desktop.endProgram();
}

} // namespace ui
