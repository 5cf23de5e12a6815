/*
 * Shared helpers for the tests: a temporary home, whole-file reading and writing, polling with a
 * deadline, and capture of log messages. The home is held by one static pointer, so
 * preparaCasaDiTest must run before casaDiTest or svuotaCasaDiTest, which dereference it.
 */
#include "supporto/supporto.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>

namespace ciarlino::test {
namespace {
// Static, so the folder lasts until the process exits and is then removed by QTemporaryDir.
std::unique_ptr<QTemporaryDir>& cartella() {
    static std::unique_ptr<QTemporaryDir> c;
    return c;
}
}  // namespace

bool aspetta(const std::function<bool()>& condizione, int ms, int passoMs,
             const std::function<void()>& tra) {
    const QDeadlineTimer scadenza(ms);
    for (;;) {
        if (tra) tra();
        if (condizione()) return true;
        // The deadline is looked at after the condition, so even ms = 0 gives one check, and a
        // condition met during the last rest still counts.
        if (scadenza.hasExpired()) return false;
        QCoreApplication::processEvents();
        QThread::msleep(passoMs);
    }
}

void preparaCasaDiTest() {
    cartella() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/ciarlino-test-XXXXXX");
    const QByteArray casa = cartella()->path().toUtf8();
    setenv("HOME", casa.constData(), 1);
    setenv("XDG_CONFIG_HOME", (casa + "/.config").constData(), 1);
    unsetenv("XDG_DOWNLOAD_DIR");
    QDir(cartella()->path()).mkpath("Downloads");
}

QString casaDiTest() { return cartella()->path(); }

void svuotaCasaDiTest() {
    QDir casa(casaDiTest());
    // Hidden is needed to reach .config, which the listing would otherwise leave out.
    for (const QFileInfo& voce :
         casa.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (voce.isDir())
            QDir(voce.filePath()).removeRecursively();
        else
            QFile::remove(voce.filePath());
    }
    casa.mkpath("Downloads");
}

QString leggiFile(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool scriviFile(const QString& percorso, const QByteArray& contenuto) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(contenuto) == contenuto.size();
}

namespace {
const char* categoriaRaccolta = nullptr;
}

MessaggiSviluppo::MessaggiSviluppo(const char* categoria) {
    // Cleared at the start and not at the end, so the messages can still be read after the object
    // is gone.
    raccolti().clear();
    categoriaRaccolta = categoria;
    // Qt takes a plain function pointer, so the lambda cannot capture and uses the static category
    // and list instead. Messages of other categories are dropped while it is installed.
    precedente_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& contesto, const QString& testo) {
            if (contesto.category && categoriaRaccolta &&
                QLatin1String(contesto.category) == QLatin1String(categoriaRaccolta))
                raccolti() << testo;
        });
}

MessaggiSviluppo::~MessaggiSviluppo() {
    qInstallMessageHandler(precedente_);
    categoriaRaccolta = nullptr;
}

QStringList& MessaggiSviluppo::raccolti() {
    static QStringList r;
    return r;
}

}  // namespace ciarlino::test
