#pragma once

// Copies of the program in folders of a test's own.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A copy of the program whose Qt looks for its plugins in a folder of the
// test's (through a qt.conf beside it, as a relocated Qt does): the system's
// plugins less the Wayland platform ones, as on a system without
// qt6-wayland.
class ProgramWithoutWaylandPlugin
{
public:
    explicit ProgramWithoutWaylandPlugin(const QString &program);

    // Empty when the copy could not be made.
    QString program() const { return path; }

private:
    QTemporaryDir folder;
    QString path;
};

// A copy of the program installed under a folder of the test's, laid out as
// an install is (bin/ and share/vesker/sounds/), whose name is given as
// bytes: any bytes a file name may hold, valid UTF-8 or not. It runs by a
// link of a plain name to that folder; the kernel resolves it, so the
// program finds itself under the folder's own name. The folder is renamed
// back before it is removed, as Qt cannot name it.
class InstalledCopy
{
public:
    InstalledCopy(const QString &program, const QString &soundFolder, const QByteArray &folderName);
    ~InstalledCopy();

    InstalledCopy(const InstalledCopy &) = delete;
    InstalledCopy &operator=(const InstalledCopy &) = delete;

    // Empty when the copy could not be made.
    QString program() const { return path; }

private:
    QTemporaryDir folder;
    QByteArray staged, named;
    QString path;
};
