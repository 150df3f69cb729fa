// Workspace files opened as regular files only.
#include "WorkspaceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvx::app {

bool OpenWorkspaceFile(QFile& file, const QString& path, bool forWriting, QString& reason, bool* missing)
{
    if (missing)
        *missing = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // Told apart before the open, so a pipe or a directory is named as such whatever the open would
    // answer; the open descriptor is checked again below.
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        reason = QStringLiteral("not a regular file");
        return false;
    }
    // Not O_TRUNC: the file is emptied only once it is known to be a regular file.
    const int flags = (forWriting ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int descriptor = ::open(name.constData(), flags, 0666);
    if (descriptor < 0) {
        if (missing)
            *missing = errno == ENOENT;
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        reason = QStringLiteral("not a regular file");
        return false;
    }
    const int modes = ::fcntl(descriptor, F_GETFL);
    if (modes >= 0)
        ::fcntl(descriptor, F_SETFL, modes & ~O_NONBLOCK);
    if (forWriting && ::ftruncate(descriptor, 0) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return false;
    }
    if (!file.open(descriptor, forWriting ? QIODevice::WriteOnly : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}

QString HomeDirectory()
{
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QString() : QFile::decodeName(home);
}

} // namespace hvx::app
