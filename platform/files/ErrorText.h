#pragma once

#include <QString>

namespace platform {

// Why a file operation failed, in plain Japanese for the common causes and in
// the system's own words otherwise.
QString errorText(int error);

} // namespace platform
