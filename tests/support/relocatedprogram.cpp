/*
 * Builds runnable copies of a program inside temporary folders, one with a filtered set of Qt
 * plugins, one under a folder name given as raw bytes. Each constructor does its steps in order
 * and returns at the first failure; the path is set last, so a non-empty one means that every step
 * worked.
 */
#include "relocatedprogram.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <cstdio>
#include <unistd.h>

ProgramWithoutWaylandPlugin::ProgramWithoutWaylandPlugin(const QString &program)
{
    if (!folder.isValid())
        return;
    const QDir root(folder.path());
    const QString plugins = root.filePath("plugins");
    const QDir system(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    if (!root.mkpath("bin") || !root.mkpath("plugins/platforms"))
        return;
    for (const QString &kind : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The platforms folder is not linked whole, since single plugins must be left out of it.
        if (kind != QLatin1String("platforms") && !QFile::link(system.filePath(kind), plugins + '/' + kind))
            return;
    }
    const QDir platforms(system.filePath("platforms"));
    for (const QString &plugin : platforms.entryList(QDir::Files)) {
        if (!plugin.startsWith(QLatin1String("libqwayland"))
            && !QFile::link(platforms.filePath(plugin), plugins + "/platforms/" + plugin))
            return;
    }
    QFile conf(root.filePath("bin/qt.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("[Paths]\nPlugins=" + QFile::encodeName(plugins) + "\n") < 0)
        return;
    conf.close();
    // A copy, not a link: Qt looks for qt.conf beside the resolved executable.
    const QString copy = root.filePath("bin/vesker");
    if (QFile::copy(program, copy))
        path = copy;
}

InstalledCopy::InstalledCopy(const QString &program, const QString &soundFolder, const QByteArray &folderName)
{
    const QDir root(folder.path());
    if (!folder.isValid() || !root.mkpath("staged/bin") || !root.mkpath("staged/share/vesker/sounds"))
        return;
    const QDir sounds(soundFolder);
    for (const QString &sound : sounds.entryList(QDir::Files)) {
        if (!QFile::copy(sounds.filePath(sound), root.filePath("staged/share/vesker/sounds/") + sound))
            return;
    }
    if (!QFile::copy(program, root.filePath("staged/bin/vesker")))
        return;
    staged = QFile::encodeName(root.filePath("staged"));
    named = QFile::encodeName(folder.path()) + '/' + folderName;
    // The C call takes the bytes as they are, where a QString could lose those that are not valid
    // text.
    if (::rename(staged.constData(), named.constData()) != 0) {
        // Nothing was moved, so the destructor must not rename anything back.
        named.clear();
        return;
    }
    if (::symlink(named.constData(), QFile::encodeName(root.filePath("run")).constData()) == 0)
        path = root.filePath("run/bin/vesker");
}

InstalledCopy::~InstalledCopy()
{
    // This runs before the folder member's own destructor removes the tree.
    if (!named.isEmpty())
        ::rename(named.constData(), staged.constData());
}
