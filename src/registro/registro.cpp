#include "registro/registro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "comune/pulizia_testo.h"
#include "registro/log_registro.h"
#include "settings/impostazioni.h"

Q_LOGGING_CATEGORY(logRegistro, "ciarlino.diagnostics", QtInfoMsg)

namespace ciarlino::Registro {
namespace {

// One lock around reading the switch and appending, so entries from several
// threads never overwrite or cut each other.
std::mutex& blocco() {
    static std::mutex b;
    return b;
}

// Set once something that is not our own log sits at its path; cleared by ricomincia.
std::atomic<bool> spento{false};

void aggiungi(const QByteArray& byte) {
    if (spento) return;
    const QByteArray nome = QFile::encodeName(percorso());
    // Append mode creates the file when needed and adds at its end in one step, so
    // the first entries of several writers cannot replace each other. A link is never
    // followed, and a pipe never waits for a reader.
    const int fd = ::open(
        nome.constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        // A link, a pipe with no reader, a folder: something that is not our log.
        struct stat st {};
        if (::lstat(nome.constData(), &st) == 0) {
            const QString motivo = fileNonNostro(st);
            if (!motivo.isEmpty()) {
                spento = true;
                qCWarning(logRegistro).noquote()
                    << "diagnostic log off for this run:" << QString::fromLocal8Bit(nome) << motivo;
                return;
            }
        }
        // Debug only: with no Downloads folder every line would say it again.
        qCDebug(logRegistro) << "log line dropped:" << nome << "cannot be opened";
        return;
    }
    struct stat st {};
    const QString motivo =
        ::fstat(fd, &st) == 0 ? fileNonNostro(st) : QStringLiteral("it cannot be examined");
    // Our own file, made by someone with a wider mode: it holds notification texts.
    const QString motivoModo =
        motivo.isEmpty() && (st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0
            ? QStringLiteral("has mode %1 and cannot be made private")
                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
            : QString();
    if (!motivo.isEmpty() || !motivoModo.isEmpty()) {
        ::close(fd);
        spento = true;
        qCWarning(logRegistro).noquote()
            << "diagnostic log off for this run:" << QString::fromLocal8Bit(nome)
            << (motivo.isEmpty() ? motivoModo : motivo);
        return;
    }
    const char* dati = byte.constData();
    qsizetype resto = byte.size();
    while (resto > 0) {
        const ssize_t scritti = ::write(fd, dati, std::size_t(resto));
        if (scritti < 0) {
            if (errno == EINTR) continue;
            break;
        }
        dati += scritti;
        resto -= scritti;
    }
    ::close(fd);
}

}  // namespace

QString fileNonNostro(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return QStringLiteral("is a symbolic link");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("is not a regular file");
    if (st.st_uid != ::geteuid()) return QStringLiteral("belongs to another user");
    if (st.st_nlink != 1) return QStringLiteral("has other names (hard links)");
    return {};
}

void ricomincia() { spento = false; }

bool attivo() { return Impostazioni::booleano(Impostazioni::chiaveLog); }

QString percorso() {
    static const QString p =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Ciarlino-log.txt";
    return p;
}


QString voce(const QTime& ora, const QString& testo) {
    return ora.toString(QStringLiteral("HH:mm:ss.zzz")) + u' ' + controlliVisibili(testo) + u'\n';
}

void scrivi(const QString& testo) {
    std::lock_guard<std::mutex> guardia(blocco());
    if (!attivo()) return;
    aggiungi(voce(QTime::currentTime(), testo).toUtf8());
}

}  // namespace ciarlino::Registro
