#pragma once

#include <QString>

#include <array>

// What a screen reader says for the controls, beyond what the layout gives
// (a caption, or the name of a control without one): a name where the
// caption alone would be unclear when read aloud, and a description where
// one helps.
namespace ui {

struct ReaderText {
    const char *control;
    const char16_t *name;        // nullptr: the caption or the layout's name
    const char16_t *description; // nullptr: none
};

extern const std::array<ReaderText, 10> ReaderTexts;

// What a reader is told when the displays change, the focus staying where it
// is: the folder's path and file count after a folder change, and the preview.
QString folderAnnouncement(const QString &path, const QString &count);
QString previewAnnouncement(const QString &preview);

} // namespace ui
