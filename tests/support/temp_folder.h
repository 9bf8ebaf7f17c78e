#pragma once

#include <QDir>
#include <QTemporaryDir>

// A fresh temporary folder that is the working folder while the object lives.
class TTempWorkingFolder {
public:
    TTempWorkingFolder() : fPrevious(QDir::currentPath()) { QDir::setCurrent(fDir.path()); }
    ~TTempWorkingFolder() { QDir::setCurrent(fPrevious); }
    TTempWorkingFolder(const TTempWorkingFolder&) = delete;
    TTempWorkingFolder& operator=(const TTempWorkingFolder&) = delete;

    QString path() const { return fDir.path(); }
    QString filePath(const QString& name) const { return fDir.filePath(name); }

private:
    QString fPrevious;
    QTemporaryDir fDir;
};
