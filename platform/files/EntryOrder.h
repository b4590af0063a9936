#pragma once

#include "platform/files/Listing.h"

#include <vector>

namespace platform {

// Locale-aware, case-insensitive order of the shown names; equal names keep
// the order of their bytes, so the result does not depend on readdir's order.
void sortEntries(std::vector<FolderEntry> &entries);

} // namespace platform
