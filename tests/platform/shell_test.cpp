#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/dialogs.h"
#include "wait_until.h"

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)

namespace {

// Stand-ins for the system's opener: each appends "its name: its arguments" to one record.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"xdg-open", "browser"}) {
            QFile file(fRoot.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\necho \"" + QByteArray(name) + ": $*\" >> '" + record().toUtf8() + "'\n");
            file.close();
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
        }
        fPath = qgetenv("PATH");
        fBrowser = qgetenv("BROWSER");
        // fHadBrowser tells an unset BROWSER from an empty one, so TearDown restores whichever of
        // the two it was.
        fHadBrowser = qEnvironmentVariableIsSet("BROWSER");
        qputenv("PATH", fRoot.path().toUtf8() + ':' + fPath);
    }
    void TearDown() override {
        qputenv("PATH", fPath);
        if (fHadBrowser)
            qputenv("BROWSER", fBrowser);
        else
            qunsetenv("BROWSER");
    }

    QString record() const { return fRoot.filePath("record"); }
    // The record once a line is in it: the children are not waited for.
    QString recorded() const {
        QString text;
        waitUntil([&] {
            QFile file(record());
            if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
            // A text ending in a newline means the child has finished its line; a partial read
            // keeps waiting.
            return text.endsWith('\n');
        });
        // Removing the record lets the next case start from an empty file.
        QFile::remove(record());
        return text;
    }

    QTemporaryDir fRoot;
    QByteArray fPath, fBrowser;
    bool fHadBrowser = false;
};

}  // namespace

TEST_F(Shell, OpensThroughBrowserElseXdgOpen) {
    const struct {
        const char* browser;
        const char* recorded;
    } cases[] = {
        {nullptr, "xdg-open: http://h/Save?a=1&b=2\n"},
        {"browser --new-tab", "browser: --new-tab http://h/Save?a=1&b=2\n"},
        {"browser --url=%s --quiet", "browser: --url=http://h/Save?a=1&b=2 --quiet\n"},
        {"no-such-browser-here:browser", "browser: http://h/Save?a=1&b=2\n"},
        {"no-such-browser-here", "xdg-open: http://h/Save?a=1&b=2\n"},
    };
    // An entry with extra words gets the address appended, and an entry holding %s gets the
    // address put in its place. When the first entry of a colon list cannot be found, the next
    // entry is tried. A single unknown entry falls back to xdg-open. In every case the address,
    // with its ? and &, arrives as one unchanged argument.
    for (const auto& c : cases) {
        if (c.browser)
            qputenv("BROWSER", c.browser);
        else
            qunsetenv("BROWSER");
        EXPECT_TRUE(TShell::openAddress("http://h/Save?a=1&b=2")) << c.browser;
        EXPECT_EQ(recorded(), c.recorded) << c.browser;
    }
}

TEST_F(Shell, FailsWhenNothingCanOpenAndRunsScriptsWithoutExecuteBit) {
    qunsetenv("BROWSER");
    // PATH names only a folder that does not exist, so no opener can be found.
    qputenv("PATH", QDir(fRoot.path()).filePath("empty").toUtf8());
    EXPECT_FALSE(TShell::openAddress("http://h/"));

    QFile script(fRoot.filePath("kg.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script gets no execute bit, and $0 records the path it was run with.
    script.write("echo \"ran $0\" >> '" + record().toUtf8() + "'\n");
    script.close();
    EXPECT_TRUE(TShell::runScript(script.fileName()));
    EXPECT_EQ(recorded(), "ran " + script.fileName() + "\n");
}

#endif
