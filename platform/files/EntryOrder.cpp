#include "platform/files/EntryOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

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

// Sorts by byte strings that compare as the texts do, all of them in one
// block: a sort key of Qt's costs two heap blocks a name, most of a large
// folder's memory at its peak. appendKey(text, keys) adds one text's key.
template <class AppendKey>
void sortByPackedKeys(std::vector<FolderEntry> &entries, std::size_t keep, AppendKey appendKey)
{
    QByteArray keys;
    std::vector<qsizetype> ends;
    ends.reserve(entries.size());
    for (const FolderEntry &entry : entries) {
        appendKey(entry.display(), keys); // the text lives only this long
        ends.push_back(keys.size());
    }
    const auto key = [&](std::size_t i) {
        const qsizetype begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(keys.constData() + begin, std::size_t(ends[i] - begin));
    };
    // string_view compares as memcmp does, by unsigned bytes.
    const std::vector<std::size_t> order = orderOf(
        entries, keep, [&](std::size_t a, std::size_t b) { return key(a).compare(key(b)); });
    // Done with the keys: their memory goes back before the entries move.
    QByteArray().swap(keys);
    std::vector<qsizetype>().swap(ends);
    takeInOrder(entries, order);
}

struct CollatorClose {
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

// ICU's collator for the locale, set up as Qt's QCollator sets up its own for
// a case-insensitive order (normalised, secondary strength, digits one by
// one, punctuation counted), so that its sort keys are byte for byte those
// of Qt. Qt is built on the same ICU, so this loads no library of its own;
// and unlike QCollator it gives the keys' bytes, which can then be packed.
// Null where ICU cannot open the locale.
Collator openCollator(const QLocale &locale)
{
    // The name Qt opens it by: the BCP 47 name, '_' between its parts.
    const QByteArray name = locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    const std::pair<UColAttribute, UColAttributeValue> settings[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_SECONDARY}, // case ignored, accents not
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto &[attribute, value] : settings) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator.get(), attribute, value, &status);
        if (U_FAILURE(status))
            return nullptr; // not Qt's order: theirs may still be had
    }
    return collator;
}

} // namespace

void sortEntries(std::vector<FolderEntry> &entries, std::size_t keep)
{
    if (entries.size() < 2 && keep >= entries.size())
        return; // nothing to order, and a collator is not free to make
    // The locale a default QCollator follows: the default locale's, which for
    // the system locale is the one LC_ALL, LC_COLLATE or LANG names.
    const QLocale locale = QLocale().collation();
    if (locale.language() == QLocale::C) {
        // Qt's "C" collation compares the UTF-8 of the texts byte by byte
        // and ignores the case setting: the key is the case-folded text's
        // UTF-8.
        sortByPackedKeys(entries, keep, [](const QString &text, QByteArray &keys) {
            keys += text.toCaseFolded().toUtf8();
        });
        return;
    }
    if (const Collator collator = openCollator(locale)) {
        // Each key goes through a buffer of its own first: ICU tells the
        // length it needs only by trying.
        std::vector<std::uint8_t> buffer(256);
        sortByPackedKeys(entries, keep, [&](const QString &text, QByteArray &keys) {
            const auto key = [&] {
                return ucol_getSortKey(
                    collator.get(), reinterpret_cast<const UChar *>(text.constData()),
                    std::int32_t(text.size()), buffer.data(), std::int32_t(buffer.size()));
            };
            std::int32_t length = key();
            if (length > std::int32_t(buffer.size())) {
                buffer.resize(std::size_t(length));
                length = key();
            }
            // The length counts the key's closing zero, which no other byte
            // of a key is: without it, a key that is the start of another
            // still comes first, as it does for Qt's string compare.
            if (length > 0)
                keys.append(reinterpret_cast<const char *>(buffer.data()), length - 1);
        });
        return;
    }
    // ICU could not be set up as Qt sets it up: Qt's own collator, whatever
    // it makes of the locale. Sort keys make each comparison a plain byte compare,
    // which matters for folders of tens of thousands of files. The sort moves
    // indices only: a sort key has no cheap move, and copying one costs two
    // atomic counts.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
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
