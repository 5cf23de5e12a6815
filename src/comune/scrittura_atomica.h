#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <functional>

namespace ciarlino {

// The step at which replacing a file failed.
enum class PassoScrittura {
    nessuno,       // the file was replaced
    apertura,      // the temporary file beside it could not be made
    scrittura,     // writing its bytes failed (a full disk, a quota, an I/O error)
    sincronia,     // the bytes could not be made durable
    chiusura,      // closing reported a late write error
    sostituzione,  // the temporary file could not be moved over the old one
};

struct EsitoScrittura {
    PassoScrittura passo = PassoScrittura::nessuno;
    int errore = 0;  // errno of the failed step
    bool riuscito() const { return passo == PassoScrittura::nessuno; }
};

// The system calls a replacement makes once the temporary file is open; tests hand in their
// own to fail any step.
struct ChiamateFile {
    std::function<ssize_t(int, const void*, size_t)> scrivi = [](int fd, const void* b, size_t n) {
        return ::write(fd, b, n);
    };
    std::function<int(int)> sincronizza = [](int fd) { return ::fsync(fd); };
    std::function<int(int)> chiudi = [](int fd) { return ::close(fd); };
    std::function<int(const char*, const char*)> rinomina = [](const char* da, const char* a) {
        return ::rename(da, a);
    };
};

// Replaces the file at `percorso` with exactly `contenuto`, or leaves it as it was.
//
// The bytes go to a new file beside it (created with `modo`, less the umask, never through a
// link), every write is checked, the file is synced and closed with their results checked, and
// only then is it moved over `percorso` in one step. On any failure the temporary file is
// removed and the old file is untouched. A link at `percorso` itself is replaced, not followed.
inline EsitoScrittura scriviAtomicamente(const QByteArray& percorso, const QByteArray& contenuto,
                                         mode_t modo, const ChiamateFile& chiamate = {}) {
    static std::atomic<unsigned> contatore{0};
    QByteArray temporaneo;
    int fd = -1;
    for (int tentativo = 0; tentativo < 100 && fd < 0; ++tentativo) {
        temporaneo = percorso + ".tmp-" + QByteArray::number(::getpid()) + '-' +
                     QByteArray::number(contatore.fetch_add(1));
        fd = ::open(temporaneo.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, modo);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return {PassoScrittura::apertura, errno};

    const auto fallito = [&](PassoScrittura passo, int errore, bool aperto) {
        if (aperto) ::close(fd);
        ::unlink(temporaneo.constData());
        return EsitoScrittura{passo, errore};
    };
    const char* dati = contenuto.constData();
    qsizetype resto = contenuto.size();
    while (resto > 0) {
        const ssize_t scritti = chiamate.scrivi(fd, dati, size_t(resto));
        if (scritti < 0 && errno == EINTR) continue;
        // A write that takes nothing while bytes remain would never end: a full disk.
        if (scritti <= 0)
            return fallito(PassoScrittura::scrittura, scritti < 0 ? errno : ENOSPC, true);
        dati += scritti;
        resto -= scritti;
    }
    if (chiamate.sincronizza(fd) != 0) return fallito(PassoScrittura::sincronia, errno, true);
    // Close's error is the last word on delayed write errors (network file systems); the
    // descriptor is gone whatever it says.
    if (chiamate.chiudi(fd) != 0) return fallito(PassoScrittura::chiusura, errno, false);
    if (chiamate.rinomina(temporaneo.constData(), percorso.constData()) != 0)
        return fallito(PassoScrittura::sostituzione, errno, false);

    // Makes the new name durable too; the file is in place whatever this says.
    const qsizetype barra = percorso.lastIndexOf('/');
    const QByteArray cartella =
        barra > 0 ? percorso.left(barra) : QByteArray(barra == 0 ? "/" : ".");
    const int dir = ::open(cartella.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace ciarlino
