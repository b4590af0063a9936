#pragma once

#include "platform/files/Rename.h"

#include <QString>

namespace platform {

// What the program was doing when the error came: some errors mean another
// thing for a rename (a new name) than for reading a folder.
enum class FileOperation { Reading, Renaming };

// Why a file operation failed: one plain Japanese sentence (or two) that a
// user can act on. An error outside the table is named by its symbol, never
// by the system's English text.
QString errorText(int error, FileOperation operation = FileOperation::Reading);

// Why a rename failed, told as exactly as the result allows.
QString renameFailureText(const FsResult &result);

} // namespace platform
