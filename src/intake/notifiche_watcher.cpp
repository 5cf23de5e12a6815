#include "intake/notifiche_watcher.h"

#include <QScopeGuard>

#include "comune/pulizia_testo.h"
#include "comune/scrittore.h"
#include "intake/lettura_banner.h"
#include "intake/log_intake.h"
#include "intake/testi.h"

// Debug messages off unless asked for (QT_LOGGING_RULES="ciarlino.*.debug=true").
Q_LOGGING_CATEGORY(logIntake, "ciarlino.intake", QtInfoMsg)

namespace ciarlino {

using namespace LetturaBanner;

namespace {

constexpr double durataFirma = 1.0;
constexpr std::chrono::milliseconds intervallo{80};

QString firmaDi(const QStringList& testi) {
    QString firma;
    for (qsizetype i = 0; i < testi.size(); ++i) {
        if (i > 0) firma += u'|';
        firma += formaCanonica(testi[i]);
    }
    return firma;
}

}  // namespace

NotificheWatcher::NotificheWatcher(Accessibilita& sorgente, Orologio orologio, Scrittore registro,
                                   Pianificatore* pianificatore)
    : sorgente_(sorgente),
      orologio_(std::move(orologio)),
      registro_(std::move(registro)),
      pianificatore_(pianificatore),
      timer(*pianificatore_, intervallo, [this] { controlla(); }) {}

NotificheWatcher::~NotificheWatcher() {
    if (guidato_) sorgente_.osservaCambi({});
}

void NotificheWatcher::avvia() {
    // The bookings belong to the watcher, so they can never run on a watcher that is gone.
    timer.ferma();
    subito_.reset();
    avviato_ = true;
    guidato_ = sorgente_.osservaCambi([this] { pollSubito(); });
    if (guidato_)
        pollSubito();  // a banner already on screen is read at once
    else
        timer.avvia();
}

// Changes that come together (a burst of bus messages) run one poll.
void NotificheWatcher::pollSubito() {
    if (!avviato_ || subito_) return;
    subito_ = pianificatore_->dopo(std::chrono::nanoseconds::zero(), [this] {
        subito_.reset();
        controlla();
    });
}

bool NotificheWatcher::inAscolto() const { return timer.attiva(); }

void NotificheWatcher::scrivi(const QString& riga) const {
    if (registro_) registro_(riga);
}

void NotificheWatcher::controlla() {
    // A callback that spins an event loop must not start a second poll inside this one.
    if (inCorso_) {
        ripeti_ = guidato_;  // a change told meanwhile is read when this poll is over
        return;
    }
    inCorso_ = true;
    // Whether a poll may find something new without a change of the source.
    bool serveTimer = true;
    const auto fine = qScopeGuard([this, &serveTimer] {
        inCorso_ = false;
        if (!guidato_ || !avviato_) return;
        if (std::exchange(ripeti_, false)) pollSubito();
        if (!serveTimer)
            timer.ferma();
        else if (!timer.attiva())
            timer.avvia();
    });

    const Elemento app = appSePronta();
    if (!app) return;
    const QList<Elemento> finestre = elementiDi(app, AX::Windows);
    const double ora = orologio_();
    Nuovi nuovi = leggiFinestre(finestre, ora);
    scriviConteggi(finestre.size(), nuovi.candidate);
    const bool firmeRicordate = dimenticaFirmeVecchie(ora);
    serveTimer = !finestre.isEmpty() || firmeRicordate;

    for (const auto& [testi, finestra] : std::as_const(nuovi.altri)) {
        const NotificaLetta n = interpreta(testi);
        alBannerVisto({n.titolo, appDellaSorgente(finestra), false, false});
    }
    if (!nuovi.primo) return;
    const auto& [testi, finestra] = *nuovi.primo;
    const NotificaLetta letta = riporta(testi, finestra);
    nascondiBanner(finestra, {letta.titolo, letta.app, true, false});
}

Elemento NotificheWatcher::appSePronta() {
    const bool fidato = permessoConcesso(sorgente_, false);
    const Elemento app = fidato ? appCentroNotifiche(sorgente_) : nullptr;
    const Stato stato = !fidato ? Stato::NonFidato : !app ? Stato::SenzaProcesso : Stato::Pronto;
    if (stato != statoSegnalato_) {
        const Stato prima = std::exchange(statoSegnalato_, stato);
        switch (stato) {
            case Stato::NonFidato:
                qCInfo(logIntake) << "the notification source is not trusted: polls do nothing";
                break;
            case Stato::SenzaProcesso:
                qCInfo(logIntake) << "no notification centre: polls do nothing";
                break;
            case Stato::Pronto:
                if (prima == Stato::Ignoto)
                    qCDebug(logIntake) << "reading the notification centre";
                else
                    qCInfo(logIntake) << "reading the notification centre again";
                break;
            case Stato::Ignoto:
                break;
        }
    }
    return stato == Stato::Pronto ? app : nullptr;
}

NotificheWatcher::Nuovi NotificheWatcher::leggiFinestre(const QList<Elemento>& finestre,
                                                        double ora) {
    Nuovi nuovi;
    QSet<quint64> hashVisti;
    hashVisti.reserve(finestre.size());
    for (const Elemento& finestra : finestre) {
        const quint64 h = finestra ? finestra->hash() : 0;
        hashVisti.insert(h);
        if (finestreWidget.contains(h)) continue;
        if (!candidata(finestra)) {
            finestreWidget.insert(h);
            continue;
        }
        ++nuovi.candidate;
        QStringList testi;
        raccogli(finestra, testi, 0);
        testi = senzaDuplicati(testi);
        if (testi.isEmpty()) continue;
        const QString firma = firmaDi(testi);
        if (!firmeViste.contains(firma)) {
            if (!nuovi.primo)
                nuovi.primo.emplace(testi, finestra);
            else if (alBannerVisto)
                nuovi.altri.append({testi, finestra});
        }
        firmeViste.insert(firma, ora);
    }
    finestreWidget.intersect(hashVisti);
    return nuovi;
}

void NotificheWatcher::scriviConteggi(qsizetype finestre, int candidate) {
    // The line is composed only when a count changed, not at every poll.
    const std::pair<qsizetype, int> conteggi{finestre, candidate};
    if (!ultimoConteggio.isEmpty() && conteggi == conteggiScritti_) return;
    conteggiScritti_ = conteggi;
    ultimoConteggio = QStringLiteral("finestre=%1 candidate=%2").arg(finestre).arg(candidate);
    scrivi(ultimoConteggio);
}

bool NotificheWatcher::dimenticaFirmeVecchie(double ora) {
    for (auto it = firmeViste.begin(); it != firmeViste.end();) {
        if (ora - it.value() < durataFirma)
            ++it;
        else
            it = firmeViste.erase(it);
    }
    // After a burst the table would keep its largest size for good.
    if (firmeViste.isEmpty() && firmeViste.capacity() > 64) firmeViste.squeeze();
    return !firmeViste.isEmpty();
}

NotificaLetta NotificheWatcher::riporta(const QStringList& testi, const Elemento& finestra) {
    scrivi(QStringLiteral("NOTIFICA letta: ") + elencoTraVirgolette(testi));
    NotificaLetta letta = interpreta(testi);
    const QStringList desc = descrizioni(finestra, 0);
    scrivi(QStringLiteral("descrizioni del banner: ") + elencoTraVirgolette(desc));
    // The source's own name of the app, when it has one, is exact; the estimate
    // from the descriptions is for sources that only show it in a description.
    letta.app = appDellaSorgente(finestra);
    if (!letta.app) letta.app = nomeApp(desc, testi);
    letta.icona = iconaDellaSorgente(finestra);
    scrivi(QStringLiteral("app di origine (stimata): ") +
           letta.app.value_or(QStringLiteral("sconosciuta")));
    qCDebug(logIntake) << "banner reported:" << testi.size() << "texts, app"
                       << (letta.app ? "known" : "unknown");
    if (allaNotifica) allaNotifica(letta);
    return letta;
}

void NotificheWatcher::nascondiBanner(const Elemento& finestra, const BannerVisto& visto) {
    const bool nascondi = deveNascondere ? deveNascondere() : nascondiBannerOriginale;
    if (!nascondi) {
        if (alBannerVisto) alBannerVisto(visto);
        return;
    }
    // The sender asked for this banner to stay until the user dismisses it.
    if (urgente(finestra)) {
        scrivi(QStringLiteral("banner lasciato: notifica urgente"));
        if (alBannerVisto) alBannerVisto(visto);
        return;
    }
    const bool spostato = spostaFuoriSchermo(finestra);
    // The close is answered when the source can: the line says what happened then,
    // and nothing here waits for it.
    chiudiSenzaAttesa(finestra, 0,
                      [this, vivo = std::weak_ptr<int>(vita_), spostato, visto](bool chiuso) {
                          if (vivo.expired()) return;
                          qCDebug(logIntake) << "banner hidden: moved" << spostato << "closed"
                                             << chiuso;
                          scrivi(QStringLiteral("banner spostato fuori schermo: ") +
                                 testoBooleano(spostato) + QStringLiteral(", chiuso: ") +
                                 testoBooleano(chiuso));
                          if (alBannerVisto) {
                              BannerVisto esito = visto;
                              esito.chiuso = chiuso;
                              alBannerVisto(esito);
                          }
                      });
}

}  // namespace ciarlino
