// Tests of message boxes, debugger output, opening addresses, the clipboard, text conversion and system identity.
#include "platform/Clipboard.h"
#include "platform/Debug.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace Platform;

namespace
{

// Fixture that forces headless video for each test so services take their no-display paths.
// TearDown undoes every shared setting a test may change: the headless override, the debug switch
// and the clipboard contents.
class HeadlessServices : public ::testing::Test
{
protected:
    void SetUp() override { OverrideHeadlessVideo(true); }
    void TearDown() override
    {
        // nullopt removes the override instead of setting it false, so later tests see the display
        // state as detected.
        OverrideHeadlessVideo(std::nullopt);
        SetDebugOutputEnabled(true);
        ClearClipboard();
    }
};

} // namespace

TEST(MessageBoxDefaults, TheDefaultButtonAnswersWhenNobodyCan)
{
    struct Case
    {
        uint32_t type;
        int answer;
    };
    // MB_DEFBUTTON2 picks the second button: IDNO for Yes/No and IDCANCEL for OK/Cancel. A lone OK
    // has no second button, so it still answers IDOK.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OK | MB_DEFBUTTON2, IDOK},
        {0x3 /* not offered: shown as OK */, IDOK},
    };
    for (const Case& c : cases)
    {
        // Tags any failure with the type value so the failing case can be told apart.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer);
    }
}

TEST_F(HeadlessServices, MessageBoxRecorderTakesCallsAndGivesScriptedAnswers)
{
    // While a recorder lives, each call is logged, takes the next queued answer and then falls
    // back to the default button's answer.
    MessageBoxRecorder recorder;
    recorder.QueueAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Visit the web site?", "New Version", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Again?", "New Version", MB_YESNO), IDYES) << "queue empty: the default";
    EXPECT_EQ(MessageBox(nullptr, std::wstring(L"Caf\u00e9 \U0001F373"), std::wstring(L"Missing Library"),
                         MB_OK | MB_ICONERROR),
              IDOK);
    {
        // A nested recorder takes the calls made while it lives. The outer one ends with three
        // calls, not four.
        MessageBoxRecorder inner;
        inner.QueueAnswer(IDCANCEL);
        EXPECT_EQ(MessageBox(nullptr, "inner", "c", MB_OKCANCEL), IDCANCEL);
        EXPECT_EQ(inner.Calls().size(), 1u);
    }

    std::vector<MessageBoxCall> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Visit the web site?");
    EXPECT_EQ(calls[0].caption, "New Version");
    EXPECT_EQ(calls[0].type, MB_YESNO);
    EXPECT_EQ(calls[0].answer, IDNO);
    EXPECT_EQ(calls[1].answer, IDYES);
    // The wide overload stores its text as UTF-8, so é becomes two bytes and the emoji four.
    EXPECT_EQ(calls[2].text, "Caf\xc3\xa9 \xf0\x9f\x8d\xb3") << "wide texts arrive as UTF-8";
    EXPECT_EQ(calls[2].type, MB_OK | MB_ICONERROR);
}

TEST_F(HeadlessServices, UnrecordedBoxBecomesOneLineOnStandardError)
{
    testing::internal::CaptureStderr();
    // With no recorder in headless mode, a box becomes one "caption: text" line on stderr. Each of
    // \r and \n turns into a space, giving the two spaces seen in the expected text. The answer is
    // the default button's.
    int answer = MessageBox(nullptr, "This program needs its display library.\r\nSecond line", "Missing Library",
                            MB_OK | MB_ICONERROR);
    int yes = MessageBox(nullptr, "Sure?", "Question", MB_YESNO | MB_DEFBUTTON2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(yes, IDNO);
    EXPECT_EQ(err, "Missing Library: This program needs its display library.  Second line\nQuestion: Sure?\n");
}

TEST_F(HeadlessServices, DebugOutputIsSwitchableAndCapturable)
{
    // The switch only governs stderr. "hidden" never reaches it, but capture objects still collect
    // text while the switch is off.
    testing::internal::CaptureStderr();
    SetDebugOutputEnabled(true);
    OutputDebugString("visible\r\n");
    SetDebugOutputEnabled(false);
    OutputDebugString("hidden\n");
    std::string captured;
    {
        DebugOutputCapture outer;
        OutputDebugString("a");
        {
            // The inner capture keeps "b" to itself, which is why the outer capture ends with only
            // "ac".
            DebugOutputCapture inner;
            OutputDebugString("b");
            EXPECT_EQ(inner.Text(), "b");
        }
        OutputDebugString("c");
        captured = outer.Text();
    }
    SetDebugOutputEnabled(true);
    OutputDebugString("back");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "visible\r\nback");
    EXPECT_EQ(captured, "ac") << "captured even while switched off";
    SetDebugOutputEnabled(false); // the default: a player's terminal stays quiet
}

TEST(DebugOutputValue, TakesTheUsualYesAndNoWordsAndNoOther)
{
    struct Case
    {
        const char* value;
        std::optional<bool> wanted;
    };
    // Words match without regard to case, and the empty string counts as false. Anything else,
    // such as leading spaces, "2", "00", "-1" or a bare "y", gives nullopt, meaning unrecognised.
    const Case cases[] = {
        {"1", true},          {"yes", true},        {"YES", true},       {"True", true},         {"on", true},
        {"0", false},         {"no", false},        {"No", false},       {"FALSE", false},       {"off", false},
        {"", false},          {"2", std::nullopt},  {"y", std::nullopt}, {" yes", std::nullopt}, {"nope", std::nullopt},
        {"00", std::nullopt}, {"-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDebugOutputValue(c.value), c.wanted) << '"' << c.value << '"';
}

TEST_F(HeadlessServices, OpeningAddressesIsRecordedAndNeverStartsABrowserHere)
{
    {
        ShellRecorder recorder;
        // The queued 5 answers only the first call. The next call gets kShellOpenOk as the
        // default.
        recorder.QueueResult(5);
        EXPECT_EQ(OpenURL("https://example.org/update?a=1&b=$(x)"), 5);
        EXPECT_EQ(OpenURL("https://example.org/"), kShellOpenOk);
        // A value starting with '-' and an empty value are refused with kShellOpenFailed. A
        // non-"open" operation fails as well. All five calls are still recorded.
        EXPECT_EQ(OpenURL("--help"), kShellOpenFailed) << "would read as an option";
        EXPECT_EQ(OpenURL(""), kShellOpenFailed);
        EXPECT_EQ(ShellExecute(nullptr, "print", "doc.txt", "", "", SW_SHOWNORMAL), kShellOpenFailed);
        std::vector<ShellCall> calls = recorder.Calls();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].operation, "open");
        EXPECT_EQ(calls[0].file, "https://example.org/update?a=1&b=$(x)");
    }
    // Headless without a recorder: noted, not started.
    DebugOutputCapture debug;
    // Above 32 is the ShellExecute success convention. In headless mode the address is written to
    // debug output instead of being opened.
    EXPECT_GT(OpenURL("https://example.org/"), 32);
    EXPECT_NE(debug.Text().find("https://example.org/"), std::string::npos);
}

TEST_F(HeadlessServices, ClipboardKeepsTextWithinTheProcess)
{
    EXPECT_FALSE(HasClipboardText());
    EXPECT_EQ(GetClipboardText(), "");
    SetClipboardText(std::wstring(L"Chef \u00c5sa \U0001F36A"));
    EXPECT_TRUE(HasClipboardText());
    EXPECT_EQ(GetClipboardText(), "Chef \xc3\x85sa \xf0\x9f\x8d\xaa");
    // The wide read returns UTF-16, so the cookie emoji comes back as the surrogate pair D83C
    // DF6A.
    EXPECT_EQ(GetClipboardTextWide(), std::wstring(L"Chef \u00c5sa ") + wchar_t(0xD83C) + wchar_t(0xDF6A));
    SetClipboardText(std::string(""));
    // Only ClearClipboard makes HasClipboardText false. Setting empty text does not.
    EXPECT_TRUE(HasClipboardText()) << "empty text is still text";
    ClearClipboard();
    EXPECT_FALSE(HasClipboardText());
}

// Text fields hold Latin-1 bytes: they go out as UTF-8 and come back one byte per character, and what Latin-1
// cannot hold is dropped rather than split into bytes of its UTF-8 form.
TEST_F(HeadlessServices, ClipboardConvertsLatin1AtTheBoundary)
{
    SetClipboardLatin1("Caf\xe9 \xc5sa\xff");
    // Each byte from 0x80 to 0xFF becomes two UTF-8 bytes. Reading back as Latin-1 restores the
    // exact original bytes.
    EXPECT_EQ(GetClipboardText(), "Caf\xc3\xa9 \xc3\x85sa\xc3\xbf");
    EXPECT_EQ(GetClipboardLatin1(), "Caf\xe9 \xc5sa\xff");
    SetClipboardText(std::wstring(L"Chef \u00e9\u20ac \U0001F36A!"));
    // The euro sign and the emoji have no Latin-1 form. Both vanish, leaving "\xe9" and then the
    // space before "!".
    EXPECT_EQ(GetClipboardLatin1(), "Chef \xe9 !");
}

TEST(Unicode, ConversionsReplaceWhatIsMalformed)
{
    // The wide side holds UTF-16 code units, as the framework keeps them.
    const std::wstring pair = {wchar_t(0xD83C), wchar_t(0xDF73)};
    struct Case
    {
        std::wstring wide;
        std::string utf8;
    };
    const Case both[] = {
        {L"", ""},
        {L"plain", "plain"},
        {L"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {pair, "\xf0\x9f\x8d\xb3"},
    };
    // Each pair is checked in both directions, so every listed conversion must round-trip exactly.
    for (const Case& c : both)
    {
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide);
    }
    const std::wstring fffd(1, wchar_t(0xFFFD));
    EXPECT_EQ(Utf16ToUtf8(std::wstring{wchar_t(0xD83C), L'x'}), "\xef\xbf\xbdx") << "lone high surrogate";
    // A single wchar_t holding a code point above 0xFFFF, as a 32-bit wchar_t can, is encoded
    // directly as four bytes. 0x110000 lies past Unicode's end and gets U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::wstring{wchar_t(0x1F373)}), "\xf0\x9f\x8d\xb3") << "a whole code point";
    EXPECT_EQ(Utf16ToUtf8(std::wstring{wchar_t(0x110000)}), "\xef\xbf\xbd") << "beyond Unicode";
    EXPECT_EQ(Utf16ToUtf8(std::wstring{wchar_t(0xDF73)}), "\xef\xbf\xbd") << "lone low surrogate";
    EXPECT_EQ(Utf8ToUtf16("\xc3"), fffd) << "cut short";
    // The two-byte overlong form yields one U+FFFD per byte. The three-byte overlong form yields a
    // single U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), fffd + fffd) << "overlong";
    EXPECT_EQ(Utf8ToUtf16("\xe0\x80\xaf"), fffd) << "overlong three-byte form";
    EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), fffd) << "encoded surrogate";
    EXPECT_EQ(Utf8ToUtf16("\xff"
                          "a"),
              fffd + L"a");
    // Only the incomplete prefix E2 82 becomes U+FFFD. The 'a' that interrupted it is decoded
    // normally.
    EXPECT_EQ(Utf8ToUtf16("\xe2\x82"
                          "a"),
              fffd + L"a")
        << "the byte that broke the sequence is kept";
}

TEST(SystemIdentity, ReportsAModernNtSystem)
{
    OsVersionInfo info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_GE(info.majorVersion, 6u);
    EXPECT_EQ(info.platformId, VER_PLATFORM_WIN32_NT);
    // A null pointer returns false rather than writing anywhere.
    EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST(SystemIdentity, UnattendedWhenHeadlessOrUnderCi)
{
    // CI is saved first so its value can be put back after the loop overwrites it.
    std::optional<std::string> savedCi = GetEnv("CI");
    // With the headless override off, CI alone decides the result. Only "true" and "1" count as
    // unattended.
    OverrideHeadlessVideo(false);
    struct Case
    {
        const char* ci; // null: unset
        bool unattended;
    };
    for (Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"false", false}, Case{"true", true},
                   Case{"1", true}})
    {
        SCOPED_TRACE(c.ci ? c.ci : "(unset)");
        if (c.ci)
            SetEnv("CI", c.ci);
        else
            UnsetEnv("CI");
        EXPECT_EQ(IsUnattended(), c.unattended);
    }
    UnsetEnv("CI");
    OverrideHeadlessVideo(true);
    // The headless override alone makes the process unattended, with CI unset.
    EXPECT_TRUE(IsUnattended());
    EXPECT_FALSE(HasDisplay());
    OverrideHeadlessVideo(std::nullopt);
    // If CI was unset at the start, the UnsetEnv above has already restored that state.
    if (savedCi) SetEnv("CI", *savedCi);
}

TEST(ZeroedBlocks, AreZeroWritableToTheirEndAndTakeNoMoreThanAnEighthExtra)
{
    // Heap blocks, mapped ones a little short of whole large pages (rounded up to them) and mapped ones that are
    // not (left at whole small pages).
    struct Case
    {
        size_t bytes;
        size_t footprint;
    };
    constexpr size_t kMiB = size_t(1) << 20;
    // Worked values: 800*600*4 is 1,920,000, just under 2 MiB, so it rounds up to 2,097,152. Its
    // 177,152 extra bytes stay under an eighth, which is 240,000. kMiB+1 rounds only to the next
    // 4096-byte page. 5*kMiB/2 is already page-aligned and stays as it is, since reaching 4 MiB
    // would exceed an eighth.
    const Case cases[] = {
        {0, 0},
        {100, 100},
        {kMiB - 4, kMiB - 4},
        {kMiB + 1, kMiB + 4096},
        {800 * 600 * 4, 2 * kMiB},
        {1600 * 600 * 4 + 4, 4 * kMiB},
        {5 * kMiB / 2, 5 * kMiB / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Platform::PixelBlockFootprint(c.bytes), c.footprint);
        // The 4095 floor allows small blocks up to one page of rounding.
        EXPECT_LE(Platform::PixelBlockFootprint(c.bytes), c.bytes + std::max(c.bytes / 8, size_t(4095)));
        Platform::PixelArray<uint8_t> block = Platform::NewPixelArray<uint8_t>(c.bytes, true);
        ASSERT_NE(block, nullptr);
        // A stride of 4093 reads one byte in roughly every 4 KiB page across the block to check it
        // is zeroed.
        for (size_t i = 0; i < c.bytes; i += 4093) ASSERT_EQ(block[i], 0) << i;
        // A zero-byte block is still non-null but has no element to touch.
        if (c.bytes == 0) continue;
        EXPECT_EQ(block[c.bytes - 1], 0);
        block[0] = 1;
        block[c.bytes - 1] = 2;
        EXPECT_EQ(block[0] + block[c.bytes - 1], 3);
    }
    // A size no block can have is refused, not wrapped round.
    EXPECT_EQ(Platform::NewPixelArray<uint32_t>(SIZE_MAX / 2, true), nullptr);
}
