#include "diagnostics/registratore.h"

#include <sys/stat.h>

#include <QFile>
#include <cmath>
#include <QStandardPaths>
#include <QSysInfo>
#include <cstring>

#include "comune/pulizia_testo.h"
#include "comune/scrittore.h"
#include "comune/scrittura_atomica.h"
#include "diagnostics/log_diagnostics.h"
#include "intake/lettura_banner.h"
#include "registro/registro.h"

Q_LOGGING_CATEGORY(logDiagnostics, "ciarlino.diagnostics.registratore", QtInfoMsg)

namespace ciarlino {

namespace {
constexpr std::chrono::milliseconds intervalloPasso{300};
constexpr double durata = 25.0;
}  // namespace

Registratore::Registratore(Accessibilita& sorgente, Orologio orologio, QString percorso,
                           Pianificatore* pianificatore)
    : sorgente_(sorgente),
      orologio_(std::move(orologio)),
      percorso_(std::move(percorso)),
      pianificatore_(pianificatore),
      timer(*pianificatore_, intervalloPasso, [this] { passo(); }),
      inizio(orologio_()) {}

Registratore::~Registratore() = default;

QString Registratore::percorsoPredefinito() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
           QStringLiteral("/Ciarlino-diagnostica.txt");
}

void Registratore::avvia() {
    uscita = {QStringLiteral("Ciarlino diagnostica (registrazione 25 s)"),
              QStringLiteral("Sistema: ") + QSysInfo::prettyProductName(),
              QStringLiteral("Permesso Accessibilita: ") +
                  (LetturaBanner::permessoConcesso(sorgente_, false) ? QStringLiteral("true")
                                                                     : QStringLiteral("false"))};
    // The steps belong to the recorder: a recorder that is replaced takes them with it.
    timer.avvia();
}

int Registratore::secondiRimasti() const {
    if (finita_) return 0;
    // A clock that lands just past a whole second (0.3 s steps add up) still shows that second.
    return std::max(0, static_cast<int>(std::ceil(durata - (orologio_() - inizio) - 1e-6)));
}

void Registratore::annota(const std::optional<QString>& app, const QString& titolo, bool chiusa) {
    if (finita_) return;
    // The texts are the senders': quoted and escaped as in the log, one line each.
    notifiche_.append(QStringLiteral("a ") + QString::number(orologio_() - inizio, 'f', 1) +
                      QStringLiteral(" s: app ") +
                      (app ? elencoTraVirgolette({*app}) : QStringLiteral("sconosciuta")) +
                      QStringLiteral(", titolo ") + elencoTraVirgolette({titolo}) +
                      QStringLiteral(", banner chiuso: ") +
                      testoBooleano(chiusa));
}

void Registratore::passo() {
    if (finita_) return;
    const double trascorso = orologio_() - inizio;
    for (const QString& blocco : LetturaBanner::finestreNonWidget(sorgente_)) {
        if (visti.contains(blocco)) continue;
        visti.insert(blocco);
        uscita.append(QStringLiteral("=== a ") + QString::number(trascorso, 'f', 1) +
                      QStringLiteral(" s ===\n") + blocco);
    }
    if (trascorso <= durata) return;

    timer.ferma();
    finita_ = true;
    if (!notifiche_.isEmpty()) {
        uscita.append(QStringLiteral("Notifiche viste: ") + QString::number(notifiche_.size()));
        uscita.append(notifiche_);
    }
    uscita.append(QStringLiteral("Fine registrazione. Blocchi distinti: ") +
                  QString::number(visti.size()));
    // Told last: the callback may destroy the recorder.
    const auto fine = [this](bool scritto) {
        if (const auto f = allaFine) f(scritto);
    };
    // Replaced as a whole, never written through: whatever sits at the path must be an
    // earlier recording of ours (a regular file of this user's, with one link).
    const QByteArray nome = QFile::encodeName(percorso_);
    struct stat st {};
    if (::lstat(nome.constData(), &st) == 0) {
        const QString motivo = Registro::fileNonNostro(st);
        if (!motivo.isEmpty()) {
            qCWarning(logDiagnostics).noquote() << "recording not written:" << percorso_ << motivo;
            fine(false);
            return;
        }
    }
    // The blocks hold the texts of the user's notifications: readable by the user only.
    const EsitoScrittura esito = scriviAtomicamente(nome, uscita.join(u'\n').toUtf8(), 0600);
    if (esito.riuscito())
        qCInfo(logDiagnostics) << "recording written:" << percorso_ << visti.size() << "blocks";
    else
        qCWarning(logDiagnostics) << "recording not written:" << percorso_
                                  << QString::fromLocal8Bit(std::strerror(esito.errore));
    fine(esito.riuscito());
}

}  // namespace ciarlino
