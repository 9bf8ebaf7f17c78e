/*
 * Tests that TErrorReporter turns exceptions into error dialogs, which TRecordingDialogs collects.
 * guard wraps a handler so that each call reports and stops at the error, and run returns false
 * after reporting. report called from another thread reaches the dialogs only later, on the UI
 * thread.
 */
#include "platform/error_reporter.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/errors.h"
#include "recording_dialogs.h"
#include "wait_until.h"

TEST(ErrorReporter, AnErrorEscapingAHandlerIsShownAndTheRestIsSkipped) {
    bool reachedEnd = false;
    auto handler = TErrorReporter::guard([&] {
        throw TIOError("Cannot create folder x");
        // Never reached, because the throw ends the handler.
        reachedEnd = true;
    });
    handler();
    // The guarded handler reports again on every call, so the message is recorded twice.
    handler();
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(TRecordingDialogs::instance().errors(),
              QStringList({"Cannot create folder x", "Cannot create folder x"}));
}

TEST(ErrorReporter, ForeignExceptionsAreReportedToo) {
    EXPECT_FALSE(TErrorReporter::run([] { throw std::out_of_range("index 9"); }));
    // An exception that is not a std::exception has no message and is reported as "Unknown error".
    EXPECT_FALSE(TErrorReporter::run([] { throw 42; }));
    EXPECT_TRUE(TErrorReporter::run([] {}));
    EXPECT_EQ(TRecordingDialogs::instance().errors(), QStringList({"index 9", "Unknown error"}));
}

TEST(ErrorReporter, ReportsFromOtherThreadsAreShownOnTheUiThread) {
    std::thread worker([] { TErrorReporter::report("from a connection"); });
    worker.join();
    // Just after the worker ends, nothing has been shown yet; the message appears only while
    // waitUntil waits.
    EXPECT_TRUE(TRecordingDialogs::instance().errors().isEmpty());
    EXPECT_TRUE(
        waitUntil([] { return TRecordingDialogs::instance().errors() == QStringList{"from a connection"}; }));
}
