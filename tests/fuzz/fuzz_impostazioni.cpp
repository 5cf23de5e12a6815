// libFuzzer target: the settings file as the program reads it, whatever it holds.

#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "settings/archivio_impostazioni.h"
#include "settings/impostazioni.h"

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
    namespace I = ciarlino::Impostazioni;
    auto proprio = std::make_unique<ciarlino::ArchivioJson>(percorso);
    ciarlino::ArchivioJson& archivio = *proprio;
    I::usaArchivio(std::move(proprio));
    I::registraPredefiniti();
    for (const I::Voce& voce : I::tabella) {
        (void)archivio.booleano(voce.chiave);
        (void)archivio.testo(voce.chiave);
        (void)archivio.listaDiTesti(voce.chiave);
        (void)archivio.dizionario(voce.chiave);
        (void)archivio.numero(voce.chiave);
    }
    (void)archivio.testo(QStringLiteral(""));
    // The reads of every choice, whatever the file holds under their keys.
    const QDateTime adesso = QDateTime::fromSecsSinceEpoch(1773151200);
    for (const std::optional<QString>& app :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Mail")),
          std::optional<QString>(QString())}) {
        (void)I::scegli(app);
        (void)I::silenziata(app);
        (void)I::leggiAVocePer(app);
    }
    (void)I::perApp();
    (void)I::appViste();
    (void)I::pausaFino(adesso);
    const int dimensione = I::dimensione();
    if (dimensione != 100 && dimensione != 150 && dimensione != 200) __builtin_trap();
    // A write over what was read keeps the file readable.
    archivio.impostaTesto(QStringLiteral("personaggio"), QStringLiteral("gatto"));
    ciarlino::ArchivioJson dopo(percorso);
    if (dopo.testo(QStringLiteral("personaggio")) != QStringLiteral("gatto")) __builtin_trap();
    I::usaArchivio(nullptr);
    return 0;
}
