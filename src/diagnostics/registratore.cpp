#include "diagnostics/registratore.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include "diagnostics/log_diagnostics.h"
#include "intake/lettura_banner.h"

namespace ciarlino {

namespace {
constexpr int passoMs = 300;
constexpr double durata = 25.0;
}  // namespace

Registratore::Registratore(Accessibilita& sorgente, Orologio orologio, QString percorso)
    : sorgente_(sorgente),
      orologio_(std::move(orologio)),
      percorso_(std::move(percorso)),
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
    // The timer belongs to the recorder: a recorder that is replaced takes its timer with it.
    timer = std::make_unique<QTimer>();
    timer->setInterval(passoMs);
    QObject::connect(timer.get(), &QTimer::timeout, [this] { passo(); });
    timer->start();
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

    if (timer) timer->stop();
    finita_ = true;
    uscita.append(QStringLiteral("Fine registrazione. Blocchi distinti: ") +
                  QString::number(visti.size()));
    QSaveFile file(percorso_);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(logDiagnostics) << "recording not written:" << percorso_ << file.errorString();
        return;
    }
    // The blocks hold the texts of the user's notifications: readable by the user only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(uscita.join(u'\n').toUtf8());
    if (file.commit())
        qCInfo(logDiagnostics) << "recording written:" << percorso_ << visti.size() << "blocks";
    else
        qCWarning(logDiagnostics) << "recording not written:" << percorso_ << file.errorString();
}

}  // namespace ciarlino
