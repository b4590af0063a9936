#include "platform/files/EntryOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform {

namespace {

// The places of the entries in the order of their keys (compareKeys gives
// <0, 0 or >0), equal keys kept apart by the names' bytes; only the first
// `keep` of them.
template <class CompareKeys>
std::vector<std::size_t> orderOf(const std::vector<FolderEntry> &entries, std::size_t keep,
                                 CompareKeys compareKeys)
{
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](std::size_t a, std::size_t b) {
        const int c = compareKeys(a, b);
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
    return order;
}

void takeInOrder(std::vector<FolderEntry> &entries, const std::vector<std::size_t> &order)
{
    std::vector<FolderEntry> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

void sortEntries(std::vector<FolderEntry> &entries, std::size_t keep)
{
    if (entries.size() < 2 && keep >= entries.size())
        return; // nothing to order, and a collator is not free to make
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C) {
        // Qt's "C" collation compares the UTF-8 of the texts byte by byte
        // and ignores the case setting: the key is the case-folded text's
        // UTF-8, all of them packed in one block. A sort key of Qt's costs
        // two heap blocks a name, most of a large folder's memory at its peak.
        QByteArray keys;
        std::vector<qsizetype> ends;
        ends.reserve(entries.size());
        for (const FolderEntry &entry : entries) {
            keys += entry.display().toCaseFolded().toUtf8();
            ends.push_back(keys.size());
        }
        const auto key = [&](std::size_t i) {
            const qsizetype begin = i == 0 ? 0 : ends[i - 1];
            return std::string_view(keys.constData() + begin, std::size_t(ends[i] - begin));
        };
        const std::vector<std::size_t> order = orderOf(
            entries, keep, [&](std::size_t a, std::size_t b) { return key(a).compare(key(b)); });
        // Done with the keys: their memory goes back before the entries move.
        QByteArray().swap(keys);
        std::vector<qsizetype>().swap(ends);
        takeInOrder(entries, order);
        return;
    }
    // Sort keys make each comparison a plain byte compare, which matters for
    // folders of tens of thousands of files. The sort moves indices only: a
    // sort key has no cheap move, and copying one costs two atomic counts.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const FolderEntry &entry : entries)
        keys.push_back(collator.sortKey(entry.display())); // the text lives only this long
    const std::vector<std::size_t> order = orderOf(
        entries, keep, [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]); });
    std::vector<QCollatorSortKey>().swap(keys);
    takeInOrder(entries, order);
}

} // namespace platform
