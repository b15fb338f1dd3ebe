#pragma once

// A copy of the program whose Qt looks for its plugins in a folder of the
// test's (through a qt.conf beside it, as a relocated Qt does): the system's
// plugins less the Wayland platform ones, as on a system without
// qt6-wayland.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

class ProgramWithoutWaylandPlugin
{
public:
    explicit ProgramWithoutWaylandPlugin(const QString &program)
    {
        if (!folder.isValid())
            return;
        const QDir root(folder.path());
        const QString plugins = root.filePath("plugins");
        const QDir system(QLibraryInfo::path(QLibraryInfo::PluginsPath));
        if (!root.mkpath("bin") || !root.mkpath("plugins/platforms"))
            return;
        for (const QString &kind : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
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
        const QString copy = root.filePath("bin/vesker");
        if (QFile::copy(program, copy))
            path = copy;
    }

    // Empty when the copy could not be made.
    QString program() const { return path; }

private:
    QTemporaryDir folder;
    QString path;
};
