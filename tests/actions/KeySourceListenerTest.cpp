// The listener thread relays 2-byte records read from a handle as slot events.
#include "actions/KeySource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Runs the listener on a real thread over a scratch file and checks what it posts to a
// message-only window. The KeySource globals carry the window, the input handle and the stop flag
// to the thread, while the event arrives as its thread argument. StartWithRecords sets the file
// handle before it starts the thread, each SetEvent then allows one read, and Collect drains the
// window's messages. TearDown must end the thread before it closes what the thread uses. The last
// test stands outside the fixture and starts the listener with no event at all.
class KeySourceListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = CreateWindowExA(0, "STATIC", "listener target", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
        KeySourceTargetWindow = window_;
        KeySourceStop = 0;
        // Auto-reset, so one SetEvent releases one wait and a test decides how many reads take
        // place.
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        recordsPath_ = MakeScratchFolder("listener") + "records.bin";
    }

    void TearDown() override
    {
        // The flag goes up first and the wait follows, because a running listener still uses the
        // file handle, the event and the window released below.
        KeySourceStop = 1;
        if (thread_) {
            WaitForSingleObject(thread_, 3000);
            CloseHandle(thread_);
        }
        if (KeySourceHandle)
            CloseHandle(KeySourceHandle);
        KeySourceHandle = nullptr;
        KeySourceStop = 0;
        CloseHandle(event_);
        DestroyWindow(window_);
    }

    // The records the listener will read, one read per signal.
    void StartWithRecords(const std::vector<uint8_t>& bytes)
    {
        WriteWholeFile(recordsPath_, bytes);
        KeySourceHandle = CreateFileA(recordsPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
        thread_ = CreateThread(nullptr, 0, KeySourceListener, event_, 0, nullptr);
    }

    // Collects the slot events posted to the window within the time given.
    std::vector<std::pair<WPARAM, LPARAM>> Collect(size_t expected, DWORD timeoutMs)
    {
        std::vector<std::pair<WPARAM, LPARAM>> got;
        // The predicate both drains and counts, so events gathered in one poll are kept for the
        // next. A time-out returns what came so far. This must run on the thread that made the
        // window, since PeekMessage sees only its own thread's messages.
        WaitUntil(
            [&] {
                MSG msg;
                while (PeekMessageA(&msg, window_, WM_USER, WM_USER, PM_REMOVE))
                    got.emplace_back(msg.wParam, msg.lParam);
                return got.size() >= expected;
            },
            timeoutMs);
        return got;
    }

    HWND window_ = nullptr;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
    std::string recordsPath_;
};

TEST_F(KeySourceListenerTest, EachWholeRecordBecomesOneSlotEventInOrder)
{
    StartWithRecords({3, 1, 97, 0, 99, 2, 42});  // seven bytes: three records and a stray byte
    SetEvent(event_);
    const auto events = Collect(3, 5000);
    // The second byte of a record becomes wParam and the first lParam, so bytes 3, 1 arrive as {1,
    // 3}.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 3}, {0, 97}, {2, 99}};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(Collect(4, 300).empty()) << "the odd byte is dropped";
}

TEST_F(KeySourceListenerTest, FullBufferPostsOneHundredEvents)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        bytes.push_back(uint8_t(i));
        bytes.push_back(uint8_t(i % 2));
    }
    StartWithRecords(bytes);
    SetEvent(event_);
    const auto events = Collect(100, 5000);
    ASSERT_EQ(events.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(events[size_t(i)], std::make_pair(WPARAM(i % 2), LPARAM(i)));
}

TEST_F(KeySourceListenerTest, ReadsOfLessThanOneRecordPostNothing)
{
    StartWithRecords({7});
    SetEvent(event_);  // one byte
    EXPECT_TRUE(Collect(1, 400).empty());
    SetEvent(event_);  // end of file: zero bytes
    EXPECT_TRUE(Collect(1, 400).empty());
}

TEST_F(KeySourceListenerTest, StopIsSeenOnlyAfterATimeOut)
{
    StartWithRecords({5, 0});
    // Set before the signal, so the listener finds both waiting: it must post (0, 5) first and end
    // at a later time-out.
    KeySourceStop = 1;
    SetEvent(event_);
    EXPECT_EQ(Collect(1, 5000).size(), 1u) << "a signal is served even when asked to stop";
    EXPECT_EQ(WaitForSingleObject(thread_, 3000), WAIT_OBJECT_0);
    // A start value other than 0 keeps a failed GetExitCodeThread from passing as a clean exit.
    DWORD exitCode = 99;
    GetExitCodeThread(thread_, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace

namespace {

// Without an event to wait on, the listener must end, not spin a core.
TEST(KeySourceListenerWithoutEventTest, EndsAtOnceInsteadOfSpinning)
{
    HANDLE thread = CreateThread(nullptr, 0, KeySourceListener, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const bool ended = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    // Only a listener that failed the test is killed, so that it does not go on running beside the
    // later tests.
    if (!ended)
        TerminateThread(thread, 0);
    CloseHandle(thread);
    EXPECT_TRUE(ended);
}

}  // namespace
