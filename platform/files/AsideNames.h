#pragma once

// The hidden names that the two-step rename gives a file on its way out
// (".mimoza-aside-<process>-<n>"). A run cut short (a kill, a power cut, a
// lost connection) can leave one behind: usually a second name of a file that
// also has its new, visible name, sometimes the only name of a file. No file
// list shows it, so a run first settles what it finds.

#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace platform {

// Whether name has the form of the program's own hidden names.
bool isAsideName(QByteArrayView name);
// The name a file had before it was moved to the hidden name aside, where
// aside carries it (.mimoza-aside-<process>-<n>-<name>); else empty.
QByteArray asideOrigin(QByteArrayView aside);

// A hidden name of the program's own that was kept.
struct KeptAsideName {
    QByteArray name;    // the hidden name, as the file now bears it
    QByteArray visible; // a visible name of the folder that may be the same file; may be empty
    int error = 0;      // the errno of a step that failed, if one did
};

struct AsideSettlement {
    int removed = 0; // second names removed
    // Files whose only name was hidden, given the name they had back:
    // `name` the hidden name, `visible` the name given back.
    std::vector<KeptAsideName> givenBack;
    std::vector<KeptAsideName> kept; // everything else found, by name
    int error = 0;                   // the folder could not be read: the errno
};

// Finds the program's hidden names in folder. Each one that is provably a
// second name of a file that also has a visible name is removed, guarded as
// the rename removes an old name; a file that carries the name it had and
// may be under no other gets that name back where it is free; every other
// one is kept, with the visible name it may belong to. Proof is the same device and number and more
// than one link, where the drive's numbers follow the file; else (sshfs) the same look and a mark
// set under the hidden name showing under the visible one.
AsideSettlement settleAsideNames(const FolderHandle &folder);

} // namespace platform
