#include "intake/notifiche_watcher.h"

#include <QScopeGuard>
#include <QTimer>

#include "comune/caratteri.h"
#include "intake/testi.h"

namespace ciarlino {

namespace {

constexpr int profonditaTesti = 12;
constexpr int profonditaRighe = 12;
constexpr int profonditaDescrizioni = 5;
constexpr int profonditaChiudi = 8;
constexpr qsizetype lunghezzaMassimaApp = 40;
constexpr double durataFirma = 1.0;
constexpr int intervalloMs = 80;

const QString segnoBanner = QStringLiteral("Notification");
const QString segnoWidgetLocale = QStringLiteral("widget-local");
const QString segnoWidget = QStringLiteral("widget-");

QString testoDi(const Elemento& e, const QString& nome) {
    const auto v = NotificheWatcher::attr(e, nome);
    return v && v->tipo == ValoreAX::Tipo::Testo ? v->testo : QString();
}

QList<Elemento> elementiDi(const Elemento& e, const QString& nome) {
    auto v = NotificheWatcher::attr(e, nome);
    return v && v->tipo == ValoreAX::Tipo::Elementi ? std::move(v->elementi) : QList<Elemento>();
}

// Any value as one line: texts unchanged, other kinds by their description.
QString resa(const std::optional<ValoreAX>& v) {
    if (!v) return {};
    switch (v->tipo) {
        case ValoreAX::Tipo::Testo:
            return v->testo;
        case ValoreAX::Tipo::Elementi:
            return QStringLiteral("<%1 elementi>").arg(v->elementi.size());
        case ValoreAX::Tipo::Altro: {
            QString d = v->testo;
            d.replace(u'\n', u' ').replace(u'\r', u' ');
            return d;
        }
    }
    return {};
}

bool contieneIn(const QStringList& lista, const QString& testo) {
    for (const QString& t : lista)
        if (testiEquivalenti(t, testo)) return true;
    return false;
}

QString firmaDi(const QStringList& testi) {
    QString firma;
    for (qsizetype i = 0; i < testi.size(); ++i) {
        if (i > 0) firma += u'|';
        firma += formaCanonica(testi[i]);
    }
    return firma;
}

QString booleano(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

NotificheWatcher::NotificheWatcher(Accessibilita& sorgente, Orologio orologio, Scrittore registro)
    : sorgente_(sorgente), orologio_(std::move(orologio)), registro_(std::move(registro)) {}

NotificheWatcher::~NotificheWatcher() = default;

void NotificheWatcher::avvia() {
    if (timer) timer->stop();
    // The timer belongs to the watcher, so it can never fire on a watcher that is gone.
    timer = std::make_unique<QTimer>();
    timer->setInterval(intervalloMs);
    QObject::connect(timer.get(), &QTimer::timeout, [this] { controlla(); });
    timer->start();
}

void NotificheWatcher::scrivi(const QString& riga) const {
    if (registro_) registro_(riga);
}

void NotificheWatcher::controlla() {
    // A callback that spins an event loop must not start a second poll inside this one.
    if (inCorso_) return;
    inCorso_ = true;
    const auto fine = qScopeGuard([this] { inCorso_ = false; });

    if (!permessoConcesso(sorgente_, false)) return;
    const Elemento app = appCentroNotifiche(sorgente_);
    if (!app) return;
    const QList<Elemento> finestre = elementiDi(app, AX::Windows);

    const double ora = orologio_();
    QSet<quint64> hashVisti;
    hashVisti.reserve(finestre.size());
    int candidate = 0;
    // Only the first new banner of a poll is reported; the others are recorded as seen.
    std::optional<std::pair<QStringList, Elemento>> nuovo;

    for (const Elemento& finestra : finestre) {
        const quint64 h = finestra ? finestra->hash() : 0;
        hashVisti.insert(h);
        if (finestreWidget.contains(h)) continue;
        if (!candidata(finestra)) {
            finestreWidget.insert(h);
            continue;
        }
        ++candidate;
        QStringList testi;
        raccogli(finestra, testi, 0);
        testi = senzaDuplicati(testi);
        if (testi.isEmpty()) continue;
        const QString firma = firmaDi(testi);
        if (!nuovo && !firmeViste.contains(firma)) nuovo.emplace(testi, finestra);
        firmeViste.insert(firma, ora);
    }
    finestreWidget.intersect(hashVisti);

    // The line is composed only when a count changed, not at every poll.
    const std::pair<qsizetype, int> conteggi{finestre.size(), candidate};
    if (ultimoConteggio.isEmpty() || conteggi != conteggiScritti_) {
        conteggiScritti_ = conteggi;
        ultimoConteggio =
            QStringLiteral("finestre=%1 candidate=%2").arg(finestre.size()).arg(candidate);
        scrivi(ultimoConteggio);
    }

    for (auto it = firmeViste.begin(); it != firmeViste.end();) {
        if (ora - it.value() < durataFirma)
            ++it;
        else
            it = firmeViste.erase(it);
    }
    // After a burst the table would keep its largest size for good.
    if (firmeViste.isEmpty() && firmeViste.capacity() > 64) firmeViste.squeeze();

    if (!nuovo) return;
    const auto& [testi, finestra] = *nuovo;

    scrivi(QStringLiteral("NOTIFICA letta: ") + renderLista(testi));
    NotificaLetta letta = interpreta(testi);
    const QStringList desc = descrizioni(finestra, 0);
    scrivi(QStringLiteral("descrizioni del banner: ") + renderLista(desc));
    letta.app = nomeApp(desc, testi);
    scrivi(QStringLiteral("app di origine (stimata): ") +
           letta.app.value_or(QStringLiteral("sconosciuta")));
    if (allaNotifica) allaNotifica(letta);

    const bool nascondi = deveNascondere ? deveNascondere() : nascondiBannerOriginale;
    if (!nascondi) return;
    const bool spostato = spostaFuoriSchermo(finestra);
    const bool chiuso = chiudi(finestra, 0);
    scrivi(QStringLiteral("banner spostato fuori schermo: ") + booleano(spostato) +
           QStringLiteral(", chiuso: ") + booleano(chiuso));
}

bool NotificheWatcher::permessoConcesso(Accessibilita& sorgente, bool chiedi) {
    return sorgente.fidato(chiedi);
}

Elemento NotificheWatcher::appCentroNotifiche(Accessibilita& sorgente) {
    return sorgente.appCentroNotifiche();
}

std::optional<ValoreAX> NotificheWatcher::attr(const Elemento& e, const QString& nome) {
    if (!e) return std::nullopt;
    return e->attributo(nome);
}

bool NotificheWatcher::eBanner(const Elemento& e) {
    return testoDi(e, AX::Subrole).contains(segnoBanner);
}

void NotificheWatcher::descrivi(const Elemento& e, int profondita, QStringList& righe) {
    if (profondita > profonditaRighe) return;
    const auto azioni = e ? e->nomiAzioni() : std::nullopt;
    QString riga(2 * profondita, u' ');
    riga += QStringLiteral("role=") + resa(attr(e, AX::Role));
    riga += QStringLiteral(" subrole=") + resa(attr(e, AX::Subrole));
    riga += QStringLiteral(" title=") + resa(attr(e, AX::Title));
    riga += QStringLiteral(" desc=") + resa(attr(e, AX::Description));
    riga += QStringLiteral(" value=") + resa(attr(e, AX::Value));
    riga += QStringLiteral(" id=") + resa(attr(e, AX::Identifier));
    riga += QStringLiteral(" azioni=[") + (azioni ? azioni->join(u" ; ") : QString()) + u']';
    righe.append(riga);
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        descrivi(figlio, profondita + 1, righe);
}

bool NotificheWatcher::contieneWidget(const Elemento& e) {
    QStringList righe;
    descrivi(e, 0, righe);
    for (const QString& riga : righe)
        // "widget-" also covers "widget-local".
        if (riga.contains(segnoWidget)) return true;
    return false;
}

bool NotificheWatcher::candidata(const Elemento& e) { return eBanner(e) || !contieneWidget(e); }

void NotificheWatcher::raccogli(const Elemento& e, QStringList& testi, int profondita) {
    if (profondita > profonditaTesti) return;
    if (testoDi(e, AX::Role) == AX::StaticText) {
        QString valore = testoDi(e, AX::Value);
        if (!valore.isEmpty()) testi.append(std::move(valore));
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        raccogli(figlio, testi, profondita + 1);
}

QStringList NotificheWatcher::senzaDuplicati(const QStringList& testi) {
    QStringList risultato;
    QSet<QString> visti;
    for (const QString& t : testi) {
        const QString forma = formaCanonica(t);
        if (visti.contains(forma)) continue;
        visti.insert(forma);
        risultato.append(t);
    }
    return risultato;
}

NotificaLetta NotificheWatcher::interpreta(const QStringList& testi) {
    Q_ASSERT(!testi.isEmpty());
    if (testi.size() == 1) return {QStringLiteral("Notifica"), testi.first(), std::nullopt};
    return {testi.first(), testi.mid(1).join(u'\n'), std::nullopt};
}

QStringList NotificheWatcher::descrizioni(const Elemento& e, int profondita) {
    if (profondita > profonditaDescrizioni) return {};
    QStringList risultato;
    for (const QString* nome : {&AX::Title, &AX::Description}) {
        const QString t = testoDi(e, *nome);
        if (!t.isEmpty() && !contieneIn(risultato, t)) risultato.append(t);
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        for (const QString& t : descrizioni(figlio, profondita + 1))
            if (!contieneIn(risultato, t)) risultato.append(t);
    return risultato;
}

std::optional<QString> NotificheWatcher::nomeApp(const QStringList& descrizioni,
                                                 const QStringList& testi) {
    for (const QString& d : descrizioni) {
        const QStringList parti = d.split(QStringLiteral(", "), Qt::KeepEmptyParts);
        if (parti.size() < 2) continue;
        const QString& prima = parti.first();
        if (prima.isEmpty() || contieneIn(testi, prima) ||
            caratteriPercepiti(prima) > lunghezzaMassimaApp)
            continue;
        return prima;
    }
    return std::nullopt;
}

bool NotificheWatcher::spostaFuoriSchermo(const Elemento& finestra) {
    if (!finestra) return false;
    const auto impostabile = finestra->posizioneImpostabile();
    if (!impostabile || !*impostabile) return false;
    return finestra->impostaPosizione(QPointF(-10000, -10000));
}

bool NotificheWatcher::chiudi(const Elemento& e, int profondita) {
    static const QStringList paroleChiusura = {QStringLiteral("close"),   QStringLiteral("chiudi"),
                                               QStringLiteral("dismiss"), QStringLiteral("schlie"),
                                               QStringLiteral("fermer"),  QStringLiteral("cerrar")};
    if (profondita > profonditaChiudi || !e) return false;
    if (const auto azioni = e->nomiAzioni()) {
        for (const QString& nome : *azioni) {
            const QString minuscolo = nome.toLower();
            const bool chiude =
                std::any_of(paroleChiusura.begin(), paroleChiusura.end(),
                            [&](const QString& parola) { return minuscolo.contains(parola); });
            if (chiude && e->eseguiAzione(nome)) return true;
        }
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        if (chiudi(figlio, profondita + 1)) return true;
    return false;
}

QStringList NotificheWatcher::finestreNonWidget(Accessibilita& sorgente) {
    const Elemento app = appCentroNotifiche(sorgente);
    if (!app) return {};
    QStringList blocchi;
    for (const Elemento& finestra : elementiDi(app, AX::Windows)) {
        QStringList righe;
        descrivi(finestra, 0, righe);
        const bool widget = std::any_of(righe.begin(), righe.end(), [](const QString& r) {
            return r.contains(segnoWidgetLocale);
        });
        if (widget) continue;
        blocchi.append(QStringLiteral("(eBanner=") + booleano(eBanner(finestra)) +
                       QStringLiteral(")\n") + righe.join(u'\n'));
    }
    return blocchi;
}

}  // namespace ciarlino
