#pragma once

#include "platform/files/Listing.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace platform {

// Locale-aware, case-insensitive order of the shown names; equal names keep
// the order of their bytes, so the result does not depend on readdir's order.
// Only the first `keep` entries of that order are kept: they are chosen
// before they are sorted, so a folder far larger than a list sorts no more
// than the list shows.
void sortEntries(std::vector<FolderEntry> &entries,
                 std::size_t keep = std::numeric_limits<std::size_t>::max());

} // namespace platform
