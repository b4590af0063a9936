#pragma once

namespace platform {

// Makes the texts that Qt itself shows (the name box's right-click menu,
// the buttons of message boxes) Japanese whatever the locale, from Qt's own
// translations. Returns false, and leaves them English, when those are not
// installed. Call once, after the application object is made.
bool installJapaneseToolkitTexts();

} // namespace platform
