// Opening workspace files: regular files only, so that a named pipe, a device or a directory in place of a
// workspace never blocks the window's start or exit.
#pragma once

#include <QFile>
#include <QString>

namespace hvx::app {

// Opens `path` for reading, or for writing (created when missing, then emptied), into `file` when it is a
// regular file. The open itself never waits (O_NONBLOCK), and what is found is checked on the open
// descriptor. False with `reason` set otherwise; `missing` tells a file that does not exist.
bool OpenWorkspaceFile(QFile& file, const QString& path, bool forWriting, QString& reason, bool* missing = nullptr);

// The home directory from HOME, or empty when HOME is unset or empty: the program then keeps no default
// workspace rather than one in "/".
QString HomeDirectory();

} // namespace hvx::app
