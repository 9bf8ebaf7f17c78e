/*
 * Checks that building the wait window makes it the instance and leaves it hidden at a fixed size,
 * on top, with no close button or system menu. setMessage must fill its pMessage label.
 */
#include "core/wait_form.h"

#include <gtest/gtest.h>

TEST(WaitForm, IsAHiddenCaptionOnlyWindowThatStaysOnTop) {
    TfrmWait wait;
    EXPECT_EQ(TfrmWait::instance(), &wait);
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(wait.windowTitle(), "please, wait");
    EXPECT_EQ(wait.size(), QSize(285, 70));
    const Qt::WindowFlags flags = wait.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    wait.setMessage("Sending 3 of 10");
    EXPECT_EQ(wait.findChild<QLabel*>("pMessage")->text(), "Sending 3 of 10");
}
