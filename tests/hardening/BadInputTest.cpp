// BadInputTest.cpp: bad input given to the real main dialog the way an
// operator gives it (typed, pasted, chosen in a file dialog) and to the
// console itself (a malformed MASTERTEST_BENCH, a binary start-up file).
// Each input gets its prompt or a clear message; the program goes on, and
// what the input had no right to change (the frame, the files) is as it was.
#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "frames/FrameWords.h"
#include "tests/support/MainDialogFixture.h"

namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::MainDialogTest;
using Words = std::vector<std::uint32_t>;

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regular file under `dir` with its bytes.
std::map<fs::path, std::string> FilesUnder(const fs::path &dir)
{
    std::map<fs::path, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path()] = ReadAll(entry.path());
    return files;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string Repeat(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The frame the library builds from an I2C byte list, unpatched.
Words I2cFrameOf(std::vector<std::uint8_t> bytes)
{
    Words words(DALVO_FRAME_WORDS, 0);
    words.resize(static_cast<std::size_t>(
        I2ctoDalvo(bytes.data(), words.data(), static_cast<std::int32_t>(bytes.size()))));
    return words;
}

class BadInputFixture : public MainDialogTest {
public:
    // The text pasted over the whole of a multi-line edit; the frame editor
    // takes it through its Paste button.
    void PasteInto(int id, const std::string &text)
    {
        auto *edit = qobject_cast<QPlainTextEdit *>(Item(id));
        ASSERT_NE(edit, nullptr) << id;
        QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        edit->setFocus();
        edit->selectAll();
        if (id == ids::kFrameEdit)
            Click(ids::kPasteFrame);
        else
            edit->paste();
    }

    void OpenFrameFile(const fs::path &path)
    {
        files_.Answer(path.string());
        Click(ids::kOpenFrameFile);
    }

    Words Frame() const { return {g_frameWords, g_frameWords + dialog_->m_wordsPerBuffer}; }
    static Words Buffer() { return {std::begin(g_frameWords), std::end(g_frameWords)}; }

    // The frame 1, ABCD, FFFFFFFF as the operator types it, and a saved
    // frame file beside the start-up file.
    void StartWithTypedFrame()
    {
        Start();
        TypeText(ids::kFrameEdit, "1\nabcd\nffffffff");
        ASSERT_EQ(Frame(), (Words{0x1, 0xABCD, 0xFFFFFFFF}));
        std::ofstream(dir_ / "kept.txt") << "00000001\n0000ABCD\nFFFFFFFF\n";
        boxes_.Clear();
    }

    // The table's rows drive the dialog through these.
    using MainDialogTest::Click;
    using MainDialogTest::PasteText;
    using MainDialogTest::dir_;
};

// One bad input: what the session folder gets beforehand, how the operator
// gives the input, the messages it brings ("{dir}" stands for the session
// folder), and the frame it leaves (none: the frame as it was).
struct BadInput {
    const char *name;
    std::function<void(BadInputFixture &)> give;
    std::vector<std::string> messages;
    std::function<Words()> frame = nullptr;
    std::function<void(const fs::path &)> prepare = nullptr;
};

void PrintTo(const BadInput &input, std::ostream *os) { *os << input.name; }

std::string WithDir(std::string text, const fs::path &dir)
{
    if (const auto at = text.find("{dir}"); at != std::string::npos)
        text.replace(at, 5, dir.string());
    return text;
}

class BadInputTable : public BadInputFixture, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTable, GetsItsMessageAndLeavesTheRestAsItWas)
{
    const BadInput &input = GetParam();
    StartWithTypedFrame();
    if (input.prepare)
        input.prepare(dir_);
    const auto filesBefore = FilesUnder(dir_);
    const std::string textBefore = Text(ids::kFrameEdit);
    const Words bufferBefore = Buffer();

    input.give(*this);

    std::vector<std::string> expected;
    for (const std::string &message : input.messages)
        expected.push_back(WithDir(message, dir_));
    EXPECT_EQ(boxes_.Texts(), expected);
    for (const auto &message : boxes_.Messages())
        EXPECT_EQ(message.caption, dlg::ApplicationName());
    EXPECT_FALSE(dialog_->HasEnded());
    if (input.frame) {
        const Words frame = input.frame();
        EXPECT_EQ(Frame(), frame);
        EXPECT_EQ(Text(ids::kWordsPerBuffer), std::to_string(frame.size()));
        for (std::size_t i = frame.size(); i < kFrameWordCount; ++i)
            ASSERT_EQ(g_frameWords[i], 0u) << "word " << i << " past the frame";
    } else {
        EXPECT_EQ(Buffer(), bufferBefore);
        EXPECT_EQ(dialog_->m_wordsPerBuffer, 3);
        EXPECT_EQ(Text(ids::kFrameEdit), textBefore);
    }
    EXPECT_EQ(FilesUnder(dir_), filesBefore);
}

const std::string kLongDigitLine = Repeat("0123456789ABCDEF", 313).substr(0, 5000);

// The frame editor lets 2560 characters of the line in: its one word is
// the value of their last eight digits.
Words LongLineInTheFrameEditor()
{
    return {static_cast<std::uint32_t>(std::stoul(kLongDigitLine.substr(2552, 8), nullptr, 16))};
}

// The words of the I2C buffer read, as the library wrote them.
Words ReadFrameInJournal()
{
    Words frame(kFrameWordCount, 0);
    for (const bench::Call &call : bench::Journal())
        if (call.function == "I2cBufferRead" && !call.arrays.empty())
            std::copy_n(call.arrays[0].begin(), std::min(call.arrays[0].size(), frame.size()), frame.begin());
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTable,
    testing::Values(
        BadInput{"FrameTextOf300Lines",
                 [](BadInputFixture &t) { t.PasteInto(ids::kFrameEdit, Repeat("1\r\n", 299) + "1"); },
                 {"Dalvo frame: 300 lines, 256 fit; the last 44 were not used."},
                 [] { return Words(256, 0x1); }},
        BadInput{"LineOf5000CharactersInTheFrameEditor",
                 [](BadInputFixture &t) { t.PasteInto(ids::kFrameEdit, kLongDigitLine); },
                 {},
                 &LongLineInTheFrameEditor},
        // Blanks, then a number far past any line buffer: the line is read whole.
        BadInput{"LineOf5000CharactersInTheI2cFrame",
                 [](BadInputFixture &t) {
                     t.PasteInto(ids::kI2cText, std::string(4992, ' ') + "0x1234A5");
                     t.Click(ids::kI2cToFrame);
                 },
                 {},
                 [] { return I2cFrameOf({0xA5}); }},
        // 300 lines of ten characters: the editor's 2560 hold 256 of them.
        BadInput{"TextOf3000CharactersPastedIntoTheFrameEditor",
                 [](BadInputFixture &t) { t.PasteInto(ids::kFrameEdit, Repeat("0000000A\r\n", 300)); },
                 {},
                 [] { return Words(256, 0xA); }},
        // A NUL and letters outside ASCII end a number as any other character does.
        BadInput{"NulAndNonAsciiInTheFrameEditor",
                 [](BadInputFixture &t) {
                     t.PasteInto(ids::kFrameEdit, std::string("A\0B\r\n\xC3\x84\xC3\xB6\r\n7\xE2\x82\xAC", 14));
                 },
                 {},
                 [] { return Words{0xA, 0x0, 0x7}; }},
        BadInput{"NulInWordsPerBuffer",
                 [](BadInputFixture &t) { t.PasteText(ids::kWordsPerBuffer, std::string("2\0", 2)); },
                 {"Please enter an integer."}},
        BadInput{"FullWidthDigitsInWordsPerBuffer",
                 [](BadInputFixture &t) { t.PasteText(ids::kWordsPerBuffer, "\xEF\xBC\x92\xEF\xBC\x95"); },
                 {"Please enter an integer."}},
        BadInput{"NonAsciiInTheLoopCounter",
                 [](BadInputFixture &t) {
                     t.PasteText(ids::kLoopCount, "1\xC2\xB5");
                     t.Click(ids::kResetEveryLoop);
                 },
                 {"Please enter a number."}},
        BadInput{"DirectoryChosenAsAFrameFile",
                 [](BadInputFixture &t) { t.OpenFrameFile(t.dir_ / "folder"); },
                 {"Open dalvo file: {dir}/folder: cannot open: Is a directory. The frame was not changed."},
                 nullptr,
                 [](const fs::path &dir) {
                     fs::create_directory(dir / "folder");
                     std::ofstream(dir / "folder" / "inside.txt") << "12\n";
                 }},
        // 9 * 4294967295 + 11 = 38654705666; / 4 = 9663676416; + 3 = 9663676419
        // words: counted in 64 bits, so the count cannot wrap to a small one.
        BadInput{"ReadCountOf4294967295",
                 [](BadInputFixture &t) {
                     t.PasteText(ids::kI2cReadCount, "4294967295");
                     t.Click(ids::kReadI2cBuffer);
                 },
                 {"Read I2C: 9663676419 frame words, 256 fit; the last 9663676163 were not used."},
                 &ReadFrameInJournal},
        BadInput{"WordsPerBufferOf999999999999",
                 [](BadInputFixture &t) { t.PasteText(ids::kWordsPerBuffer, "999999999999"); },
                 {"Please enter an integer."}},
        BadInput{"LoopCounterOf1e308",
                 [](BadInputFixture &t) {
                     t.PasteText(ids::kLoopCount, "1e308");
                     t.Click(ids::kResetEveryLoop);
                 },
                 {"Please enter a number between 1 and 1000000."}},
        BadInput{"LoopCounterOfNan",
                 [](BadInputFixture &t) {
                     t.PasteText(ids::kLoopCount, "nan");
                     t.Click(ids::kResetEveryLoop);
                 },
                 {"Please enter a number."}},
        BadInput{"MsPerLoopOf0",
                 [](BadInputFixture &t) { t.PasteText(ids::kMsPerLoop, "0"); },
                 {"Please enter an integer between 1 and 5000."}},
        BadInput{"MsPerLoopOf5001",
                 [](BadInputFixture &t) { t.PasteText(ids::kMsPerLoop, "5001"); },
                 {"Please enter an integer between 1 and 5000."}}),
    [](const testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

using BadInputTest = BadInputFixture;

// A megabyte of random bytes is no frame file: reading stops at its first
// token, the operator is told where, and the frame and the file stay.
TEST_F(BadInputTest, FrameFileOf1MBOfRandomBytesLeavesTheFrame)
{
    StartWithTypedFrame();
    const fs::path file = dir_ / "random.txt";
    const std::string bytes = RandomBytes(1 << 20, 7); // begins AF C4 19 F6
    std::ofstream(file, std::ios::binary) << bytes;
    const Words bufferBefore = Buffer();
    const std::string textBefore = Text(ids::kFrameEdit);

    OpenFrameFile(file);

    EXPECT_THAT(boxes_.Texts(),
                ElementsAre(AllOf(StartsWith("Open dalvo file: " + file.string() + ": line 1, column 1: \""),
                                  EndsWith("is not a hexadecimal number. The frame was not changed."))));
    EXPECT_EQ(Buffer(), bufferBefore);
    EXPECT_EQ(dialog_->m_wordsPerBuffer, 3);
    EXPECT_EQ(Text(ids::kFrameEdit), textBefore);
    EXPECT_EQ(ReadAll(file), bytes);
}

// A binary start-up file: the console starts, says where reading stopped,
// keeps the numbers before it and leaves the file as it was.
TEST_F(BadInputTest, BinaryStartUpFileIsReadUpToItsFirstBadToken)
{
    const std::string bytes = "a0 12 " + RandomBytes(4096, 11);
    std::ofstream(dir_ / "plx-i2c.txt", std::ios::binary) << bytes;
    Start("", nullptr);

    EXPECT_THAT(boxes_.Texts(), ElementsAre(AllOf(StartsWith("plx-i2c.txt: line 1, column 7: \""),
                                                  EndsWith("Reading stopped there; numbers kept: 2."))));
    EXPECT_FALSE(dialog_->HasEnded());
    EXPECT_EQ(Text(ids::kI2cText), "A0\r\n12");
    Words expected = I2cFrameOf({0xA0, 0x12});
    expected[1] |= 0x100; // the length patch of two bytes
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(ReadAll(dir_ / "plx-i2c.txt"), bytes);
}

// A run started although the loop counter was refused goes on until Stop,
// and one with ms/loop 0 completes: neither hangs the window.
TEST_F(BadInputTest, RunsWithRefusedLoopSettingsEndAsUsual)
{
    StartWithTypedFrame();
    PasteText(ids::kMsPerLoop, "0");
    PasteText(ids::kLoopCount, "1e308");
    bench::AfterEmitterWrite(5, [this] { dialog_->OnStop(); });
    Click(ids::kFifoWrite);
    EXPECT_THAT(Text(ids::kResetBoard), StartsWith("Interrupt : "));
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite").size(), 5u);

    PasteText(ids::kLoopCount, "3");
    bench::ClearJournal();
    Click(ids::kFifoWrite);
    EXPECT_EQ(Text(ids::kResetBoard), "Cycle completed   (Reset button)");
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite").size(), 3u);
}

// The console itself, started with a malformed bench: exit code 2 before
// any window, and a message that names the value and what is accepted.
struct BenchValue {
    const char *name;
    const char *value;
    const char *says;
    const char *shownAs = nullptr; // how the message shows the value, when not as it is
};

void PrintTo(const BenchValue &bench, std::ostream *os) { *os << '"' << bench.value << '"'; }

class BadBenchValue : public testing::TestWithParam<BenchValue> {};

TEST_P(BadBenchValue, EndsTheConsoleWithCode2AndSaysWhy)
{
    const char *build = std::getenv("MASTERTEST_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "CTest sets MASTERTEST_BUILD_DIR";
    const fs::path session = fs::temp_directory_path() / ("mastertest-bench-" + std::to_string(::getpid()));
    fs::create_directories(session);
    std::ofstream(session / "plx-i2c.txt") << "a0 0 12\n";

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MASTERTEST_BENCH", QString::fromUtf8(GetParam().value));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    console.setProcessEnvironment(env);
    console.setWorkingDirectory(QString::fromStdString(session.string()));
    console.start(QString::fromStdString((fs::path(build) / "app" / "mastertest").string()), {});
    const bool ended = console.waitForFinished(30000);
    if (!ended)
        console.kill();
    const std::string message = console.readAllStandardError().toStdString();
    fs::remove_all(session);

    ASSERT_TRUE(ended) << "the console did not end";
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 2) << message;
    const char *shown = GetParam().shownAs != nullptr ? GetParam().shownAs : GetParam().value;
    EXPECT_THAT(message, HasSubstr(std::string("MASTERTEST_BENCH=\"") + shown + "\""));
    EXPECT_EQ(message.find('\x1B'), std::string::npos) << "a control character reached the terminal";
    EXPECT_THAT(message, HasSubstr(GetParam().says));
    EXPECT_THAT(message, HasSubstr("Accepted values:"));
}

INSTANTIATE_TEST_SUITE_P(Values, BadBenchValue,
                         testing::Values(BenchValue{"NameAlone", "sim", "needs a colon"},
                                         BenchValue{"NameInCapitals", "SIM:0/0a", "unknown bench"},
                                         BenchValue{"CommaAtTheEnd", "sim:0/0a,", "empty card at the end"},
                                         BenchValue{"CommaFirst", "sim:,0/0a", "empty card"},
                                         BenchValue{"BlankInTheList", "sim:0/0a, 1/03", "expected BUS/SLOT"},
                                         BenchValue{"HexPrefix", "sim:0x0/0a", "without 0x"},
                                         BenchValue{"BusAboveFF", "sim:100/0", "bus above FF"},
                                         BenchValue{"VendorWithoutDevice", "sim:0/0a@10b5", "expected @VENDOR:DEVICE"},
                                         BenchValue{"UnknownFault", "sim:0/0a!bogus", "unknown fault"},
                                         BenchValue{"NonAsciiSlot", "sim:0/\xC3\xA9", "expected BUS/SLOT"},
                                         BenchValue{"SysfsWithoutFolder", "sysfs:", "needs a folder"},
                                         BenchValue{"ControlCharacters", "sim:0/0a\x1B[2J", "unexpected",
                                                    "sim:0/0a\\x1B[2J"},
                                         // A device that never ends and a folder, as EEPROM images.
                                         BenchValue{"EepromImageThatNeverEnds", "sim:0/0a+eeprom=/dev/zero",
                                                    "\"/dev/zero\": not a regular file"},
                                         BenchValue{"EepromImageThatIsAFolder", "sim:0/0a+eeprom=/",
                                                    "\"/\": not a regular file"},
                                         BenchValue{"PositionTwiceInOtherCase", "sim:0/0A,0/a",
                                                    "card position 00/0a is given twice"},
                                         BenchValue{"PositionTwiceWithLeadingZeros", "sim:1/2,3/4,01/002",
                                                    "card position 01/02 is given twice"}),
                         [](const testing::TestParamInfo<BenchValue> &info) { return std::string(info.param.name); });

} // namespace
