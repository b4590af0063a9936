#pragma once

#include <QString>

namespace core {

// The three pieces of the prefix, as the user last composed them.
struct RenameSettings {
    QString NameText;   // the name box's text as it stood at the last key press
    QString LetterCode; // "A" to "J", or empty for PASS
    QString DigitCode;  // "0" to "9", or empty for PASS

    QString prefix() const { return NameText + LetterCode + DigitCode; }
};

// "\" + prefix + "***": the pattern of the new names, "***" standing for each
// file's own name; a control character in the prefix shows as 【its name】.
QString BuildPreview(const RenameSettings &settings);

// What a click on one of the 22 option buttons stores.
struct OptionChoice {
    enum Field { Letter, Digit } field;
    QString value;
};

constexpr int OptionCount = 22;

// The choice of option button number (1 to 22): 1-10 the letters A-J and 11
// PASS for the letter; 12-21 the digits 0-9 and 22 PASS for the digit.
OptionChoice optionChoice(int number);

// Stores the choice in its field.
void applyOption(RenameSettings &settings, const OptionChoice &choice);

} // namespace core
