#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/app_context.h"
#include "platform/clock.h"
#include "recording_dialogs.h"

namespace {

// Every case starts from the same process-wide state, also when several run in one process.
class TResetBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        TRecordingDialogs::instance().clear();
        TClock::reset();
        TAppContext::reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Panels that keep settings must not touch the user's own.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    TDialogs::install(std::make_unique<TRecordingDialogs>());
    ::testing::UnitTest::GetInstance()->listeners().Append(new TResetBetweenTests);
    return RUN_ALL_TESTS();
}
