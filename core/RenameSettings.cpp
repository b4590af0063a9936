#include "core/RenameSettings.h"

#include "platform/files/NativeName.h"

#include <array>
#include <cassert>

namespace core {

QString BuildPreview(const RenameSettings &settings)
{
    // A control character in the name (pasted: a line break, a tab) shows by
    // its name, so the one-line preview shows the whole name and that it
    // holds one; the run refuses such a name.
    return QChar(u'\\') + platform::visibleText(settings.prefix()) + QStringLiteral(u"***");
}

OptionChoice optionChoice(int number)
{
    struct Row {
        OptionChoice::Field field;
        char16_t value; // 0 for PASS
    };
    static constexpr std::array<Row, OptionCount> rows = {{
        {OptionChoice::Letter, u'A'}, {OptionChoice::Letter, u'B'}, {OptionChoice::Letter, u'C'},
        {OptionChoice::Letter, u'D'}, {OptionChoice::Letter, u'E'}, {OptionChoice::Letter, u'F'},
        {OptionChoice::Letter, u'G'}, {OptionChoice::Letter, u'H'}, {OptionChoice::Letter, u'I'},
        {OptionChoice::Letter, u'J'}, {OptionChoice::Letter, 0},    {OptionChoice::Digit, u'0'},
        {OptionChoice::Digit, u'1'},  {OptionChoice::Digit, u'2'},  {OptionChoice::Digit, u'3'},
        {OptionChoice::Digit, u'4'},  {OptionChoice::Digit, u'5'},  {OptionChoice::Digit, u'6'},
        {OptionChoice::Digit, u'7'},  {OptionChoice::Digit, u'8'},  {OptionChoice::Digit, u'9'},
        {OptionChoice::Digit, 0},
    }};
    assert(number >= 1 && number <= OptionCount);
    const Row &row = rows[std::size_t(number - 1)];
    return {row.field, row.value ? QString(QChar(row.value)) : QString()};
}

void applyOption(RenameSettings &settings, const OptionChoice &choice)
{
    (choice.field == OptionChoice::Letter ? settings.LetterCode : settings.DigitCode) =
        choice.value;
}

} // namespace core
