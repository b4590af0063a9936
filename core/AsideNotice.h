#pragma once

#include "platform/files/AsideNames.h"
#include "platform/files/Message.h"

#include <QByteArray>

#include <vector>

namespace core {

// The most kept names a notice lists one by one; the rest are counted.
constexpr int AsideNoticeNames = 10;

// The message that tells the user which hidden names of the program's own a
// run found in folderPath and kept, each with the visible name it may be a
// second name of, and what to do about them; and which files, hidden by a
// run cut short, got their names back (and so were not renamed by this run).
// Shown after the run's own message; kept and givenBack must not both be
// empty.
platform::Message asideMessage(const QByteArray &folderPath,
                               const std::vector<platform::KeptAsideName> &kept,
                               const std::vector<platform::KeptAsideName> &givenBack = {});

} // namespace core
