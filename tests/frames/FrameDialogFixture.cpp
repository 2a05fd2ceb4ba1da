// FrameDialogFixture.cpp: what the frames tests add to the main-dialog fixture.
#include "tests/frames/FrameDialogFixture.h"

#include <string>

#include "devices/Dalvo.h"

// Types byte lists into the dialog, hands out the journal, and runs a converter directly with the
// journal switched off so that its calls don't mix with the console's.
void FrameDialogTest::TypeLines(int id, std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        if (line.data() != lines.begin()->data())
            text += '\n';
        text += line;
    }
    TypeText(id, text);
}

std::vector<bench::Call> FrameDialogTest::Calls()
{
    return bench::Journal();
}

std::uint32_t FrameDialogTest::LibraryWord1(std::int32_t (*convert)(const std::uint8_t *, std::uint32_t *, std::int32_t),
                                            std::vector<std::uint8_t> bytes)
{
    // Zeroed and sized for a whole frame, so word 1 reads 0 if the converter leaves it alone.
    std::uint32_t words[DALVO_FRAME_WORDS] = {};
    bench::EnableJournal(false); // the journal keeps the console's calls alone
    convert(bytes.data(), words, static_cast<std::int32_t>(bytes.size()));
    bench::EnableJournal(true);
    return words[1];
}
