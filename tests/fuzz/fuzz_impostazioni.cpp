// libFuzzer target: the settings file as the program reads it, whatever it holds.

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "settings/archivio_impostazioni.h"

namespace {

QString cartella() {
    static const QString c = [] {
        QByteArray modello = QDir::tempPath().toLocal8Bit() + "/ciarlino-fuzz-XXXXXX";
        const char* d = mkdtemp(modello.data());
        return d ? QString::fromLocal8Bit(d) : QDir::tempPath();
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    const QString percorso = cartella() + QStringLiteral("/impostazioni.json");
    // Left from the last input: a file that could not be read is moved aside on write.
    QDir(cartella()).removeRecursively();
    QDir().mkpath(cartella());
    {
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(dati), qint64(n));
    }
    ciarlino::ArchivioJson archivio(percorso);
    archivio.registraPredefiniti({{QStringLiteral("grafica3D"), true}});
    for (const QString& chiave :
         {QStringLiteral("personaggio"), QStringLiteral("personaggiPerApp"),
          QStringLiteral("appViste"), QStringLiteral("leggiAVoce"), QStringLiteral("grafica3D"),
          QStringLiteral("logDiagnostico"), QStringLiteral("")}) {
        (void)archivio.booleano(chiave);
        (void)archivio.testo(chiave);
        (void)archivio.listaDiTesti(chiave);
        (void)archivio.dizionario(chiave);
    }
    // A write over what was read keeps the file readable.
    archivio.impostaTesto(QStringLiteral("personaggio"), QStringLiteral("gatto"));
    ciarlino::ArchivioJson dopo(percorso);
    if (dopo.testo(QStringLiteral("personaggio")) != QStringLiteral("gatto")) __builtin_trap();
    return 0;
}
