#include "platform/files/EntryOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <cstddef>

namespace platform {

void sortEntries(std::vector<FolderEntry> &entries, std::size_t keep)
{
    if (entries.size() < 2 && keep >= entries.size())
        return; // nothing to order, and a collator is not free to make
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Qt's "C" collation compares code points and ignores the case setting in
    // its sort keys: fold the case first there.
    const bool plain = collator.locale().language() == QLocale::C;
    // Sort keys make each comparison a plain byte compare, which matters for
    // folders of tens of thousands of files. The sort moves indices only: a
    // sort key has no cheap move, and copying one costs two atomic counts.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const FolderEntry &entry : entries) {
        // The text lives only as long as its key is made.
        QString text = entry.display();
        keys.push_back(collator.sortKey(plain ? std::move(text).toCaseFolded() : text));
    }
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c < 0;
        return entries[a].name < entries[b].name;
    };
    // The order is total (names in a folder differ), so choosing the first
    // `keep` and sorting them gives exactly the head of the full sort.
    if (keep < order.size()) {
        std::nth_element(order.begin(), order.begin() + std::ptrdiff_t(keep), order.end(), before);
        order.resize(keep);
    }
    std::sort(order.begin(), order.end(), before);
    // Done with the keys: their memory goes back before the entries move.
    std::vector<QCollatorSortKey>().swap(keys);
    std::vector<FolderEntry> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace platform
