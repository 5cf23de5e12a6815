#include "intake/bus/notifiche_vive.h"

#include <algorithm>

#include "comune/pulizia_testo.h"

namespace ciarlino {
namespace {

// A window lives at least this long, so that a notification with a tiny timeout
// is still there at the next poll of the watcher.
constexpr double durataMinima = 1.0;

// Keys look like hashes and never repeat within a run.
quint64 chiaveDa(quint64 contatore) {
    quint64 z = contatore * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z == 0 ? 1 : z;
}

// The bound counts from the call (the moment the notification changed); the
// daemon's own timeout counts from its reply, when the banner appears. Without
// the second, a window would linger after a close we cannot see (the daemon's
// signal goes to a sender that may have left the bus).
double fineDi(double chiamata, double ora, qint32 scadenzaMs) {
    double fine = chiamata + NotificheVive::durataMassima;
    if (scadenzaMs > 0)
        fine = std::min(fine, ora + std::max(scadenzaMs / 1000.0, durataMinima) + 1.0);
    return fine;
}

}  // namespace

NotificheVive::NotificheVive(Orologio orologio, NomeDaVoce nomeDaVoce)
    : orologio_(std::move(orologio)), nomeDaVoce_(std::move(nomeDaVoce)) {}

void NotificheVive::applica(const EventoBus& evento) {
    const double ora = orologio_();
    pota(ora);
    if (const auto* c = std::get_if<ChiamataNotify>(&evento)) {
        if (!destinazioneValida(c->destinazione, NomiBus::Freedesktop)) return;
        const quint64 chiave = notifica(*c, ora);
        if (!c->senzaRisposta)
            aspetta(c->mittente, c->serial, IdInArrivo{chiave, c->sostituisce, c->scadenzaMs}, ora);
    } else if (const auto* c = std::get_if<ChiamataChiudi>(&evento)) {
        // Also the GNOME fallback to org.gnome.Shell: the reply names the daemon.
        aspetta(c->mittente, c->serial, *c, ora);
    } else if (const auto* c = std::get_if<ChiamataAggiungiGtk>(&evento)) {
        if (!destinazioneValida(c->destinazione, NomiBus::Gtk)) return;
        if (c->senzaRisposta)
            aggiungiGtk(*c, proprietario(c->destinazione), ora, ora);
        else
            aspetta(c->mittente, c->serial, *c, ora);
    } else if (const auto* c = std::get_if<ChiamataRimuoviGtk>(&evento)) {
        if (destinazioneValida(c->destinazione, NomiBus::Gtk))
            aspetta(c->mittente, c->serial, *c, ora);
    } else if (const auto* r = std::get_if<RispostaBus>(&evento)) {
        risposta(*r, ora);
    } else if (const auto* e = std::get_if<ErroreBus>(&evento)) {
        const auto it = attese_.constFind({e->destinazione, e->serialRisposta});
        if (it == attese_.constEnd()) return;
        // A Notify the daemon refused shows nothing.
        if (const auto* a = std::get_if<IdInArrivo>(&it->chiamata)) togli(a->chiave);
        scarta(it);
    } else if (const auto* s = std::get_if<NotificaChiusa>(&evento)) {
        if (auto k = cerca(s->mittente, s->id)) togli(*k);
    } else if (const auto* p = std::get_if<CambioProprietario>(&evento)) {
        if (p->nome == NomiBus::Freedesktop || p->nome == NomiBus::Gtk) {
            impostaProprietario(p->nome, p->nuovo);
        } else if (p->nome.startsWith(u':') && p->nuovo.isEmpty()) {
            // A daemon that leaves the bus takes its banners with it.
            const QList<quint64> chiavi = ordine_;
            for (quint64 k : chiavi) {
                if (perChiave_.value(k).demone == p->nome) togli(k);
            }
        }
    }
}

bool NotificheVive::attendeRisposta(const QString& destinazione, quint64 serialRisposta) const {
    return attese_.contains({destinazione, serialRisposta});
}

bool NotificheVive::attendeId(quint64 chiave) const { return idInArrivo_.contains(chiave); }

void NotificheVive::scarta(QHash<ChiaveAttesa, VoceAttesa>::const_iterator it) {
    if (const auto* a = std::get_if<IdInArrivo>(&it->chiamata)) {
        auto n = idInArrivo_.find(a->chiave);
        if (n != idInArrivo_.end() && --*n <= 0) idInArrivo_.erase(n);
    }
    attese_.erase(it);
}

void NotificheVive::impostaProprietario(const QString& nome, const QString& unico) {
    if (unico.isEmpty())
        proprietari_.remove(nome);
    else
        proprietari_.insert(nome, unico);
}

void NotificheVive::dimentica() {
    if (!perChiave_.isEmpty()) ++versione_;
    perChiave_.clear();
    ordine_.clear();
    attese_.clear();
    idInArrivo_.clear();
    codaAttese_.clear();
    proprietari_.clear();
}

QList<NotificaViva> NotificheVive::vive() {
    pota(orologio_());
    QList<NotificaViva> l;
    l.reserve(ordine_.size());
    for (quint64 k : std::as_const(ordine_)) l.append(perChiave_.value(k));
    return l;
}

const NotificaViva* NotificheVive::trova(quint64 chiave) {
    auto it = perChiave_.constFind(chiave);
    if (it == perChiave_.constEnd()) return nullptr;
    if (orologio_() >= it->fine) {
        togli(chiave);
        return nullptr;
    }
    return &*it;
}

void NotificheVive::rimuovi(quint64 chiave) { togli(chiave); }

bool NotificheVive::destinazioneValida(const QString& destinazione, const QString& servizio) const {
    if (destinazione == servizio) return true;
    const auto it = proprietari_.constFind(servizio);
    if (it != proprietari_.constEnd()) return destinazione == *it;
    // Owner not known (nobody had the name when we asked): a call straight to a
    // unique name is the only way we will see this notification.
    return destinazione.startsWith(u':');
}

void NotificheVive::aspetta(const QString& mittente, quint64 serial, Attesa chiamata, double ora) {
    const ChiaveAttesa k{mittente, serial};
    while (attese_.size() >= attesePendentiMassime && !codaAttese_.empty()) {
        const auto [vecchia, quando] = codaAttese_.front();
        codaAttese_.pop_front();
        auto it = attese_.constFind(vecchia);
        if (it != attese_.constEnd() && it->quando == quando) scarta(it);
    }
    if (auto it = attese_.constFind(k); it != attese_.constEnd()) scarta(it);
    if (const auto* a = std::get_if<IdInArrivo>(&chiamata)) ++idInArrivo_[a->chiave];
    attese_.insert(k, VoceAttesa{std::move(chiamata), ora});
    codaAttese_.emplace_back(k, ora);
    if (codaAttese_.size() > 64) codaCresciuta_ = true;
}

void NotificheVive::risposta(const RispostaBus& r, double ora) {
    auto it = attese_.constFind({r.destinazione, r.serialRisposta});
    if (it == attese_.constEnd()) return;  // a reply to a call we do not follow
    const Attesa chiamata = it->chiamata;
    const double quando = it->quando;
    scarta(it);

    if (const auto* a = std::get_if<IdInArrivo>(&chiamata)) {
        idDallaRisposta(*a, r, ora);
    } else if (const auto* c = std::get_if<ChiamataChiudi>(&chiamata)) {
        if (auto k = cerca(r.mittente, c->id)) togli(*k);
    } else if (const auto* c = std::get_if<ChiamataAggiungiGtk>(&chiamata)) {
        aggiungiGtk(*c, r.mittente, quando, ora);
    } else if (const auto* c = std::get_if<ChiamataRimuoviGtk>(&chiamata)) {
        if (auto k = cercaGtk(c->idApp, c->id)) togli(*k);
    }
}

void NotificheVive::aggiungiGtk(const ChiamataAggiungiGtk& c, const QString& demone, double quando,
                                double ora) {
    NotificaViva n;
    n.servizio = NotificaViva::Servizio::Gtk;
    n.demone = demone;
    n.mittente = c.mittente;
    n.idApp = c.idApp;
    n.idGtk = c.id;
    n.app = appDi(QString(), c.idApp);
    n.titolo = c.titolo;
    n.corpo = c.corpo;
    n.urgente = c.urgente;
    n.ultimoCambio = quando;
    n.fine = fineDi(quando, ora, -1);
    // The application's id names the notification: the same id again replaces it.
    const auto esistente = cercaGtk(n.idApp, n.idGtk);
    if (esistente) n.chiave = *esistente;
    nuovaONota(std::move(n), esistente.has_value());
}

quint64 NotificheVive::notifica(const ChiamataNotify& c, double ora) {
    NotificaViva n;
    n.servizio = NotificaViva::Servizio::Freedesktop;
    n.demone = proprietario(c.destinazione);
    n.mittente = c.mittente;
    n.id = 0;
    n.app = appDi(c.nomeApp, c.voceDesktop);
    n.titolo = c.titolo;
    n.corpo = c.corpo;
    n.urgente = c.urgente;
    n.icona = c.icona;
    n.ultimoCambio = ora;
    n.fine = fineDi(ora, ora, c.scadenzaMs);
    const auto esistente = c.sostituisce ? sostituita(c.destinazione, c.sostituisce) : std::nullopt;
    if (esistente) {
        const NotificaViva& vecchia = perChiave_.value(*esistente);
        n.chiave = *esistente;
        n.demone = vecchia.demone;
        n.id = vecchia.id;
    }
    nuovaONota(std::move(n), esistente.has_value());
    return ordine_.isEmpty() ? 0 : ordine_.first();
}

void NotificheVive::idDallaRisposta(const IdInArrivo& a, const RispostaBus& r, double ora) {
    if (!r.conId || r.id == 0) return;  // not the reply Notify promises: no id to close it by
    const auto it = perChiave_.find(a.chiave);
    if (it == perChiave_.end()) return;  // closed or gone meanwhile
    NotificaViva n = *it;
    n.demone = r.mittente;
    n.id = r.id;
    // The daemon's own timeout counts from its reply, when the banner appears.
    n.fine = fineDi(n.ultimoCambio, ora, a.scadenzaMs);
    const auto altra = cerca(n.demone, n.id);
    if (altra && *altra != a.chiave) {
        if (a.sostituisce == r.id) {
            // It replaced that window, which we could not tell at the call: one window,
            // with the identity the old one had.
            togli(a.chiave);
            n.chiave = *altra;
            nuovaONota(std::move(n), true);
            return;
        }
        // The id given again: the old notification went away unseen.
        togli(*altra);
    }
    *perChiave_.find(a.chiave) = std::move(n);
}

std::optional<quint64> NotificheVive::sostituita(const QString& destinazione, quint32 id) const {
    const QString demone = proprietario(destinazione);
    if (demone.startsWith(u':')) return cerca(demone, id);
    // The owner of the name is not known: the only daemon's window with that id.
    for (auto it = perChiave_.constBegin(); it != perChiave_.constEnd(); ++it) {
        if (it->servizio == NotificaViva::Servizio::Freedesktop && it->id == id) return it.key();
    }
    return std::nullopt;
}

QString NotificheVive::proprietario(const QString& destinazione) const {
    if (destinazione.startsWith(u':')) return destinazione;
    return proprietari_.value(destinazione, destinazione);
}

void NotificheVive::nuovaONota(NotificaViva n, bool stessaFinestra) {
    if (stessaFinestra) {
        ordine_.removeOne(n.chiave);
    } else {
        n.chiave = chiaveDa(++contatore_);
    }
    ordine_.prepend(n.chiave);
    perChiave_.insert(n.chiave, std::move(n));
    ++versione_;
    while (ordine_.size() > finestreMassime) togli(ordine_.last());
}

std::optional<quint64> NotificheVive::cerca(const QString& demone, quint32 id) const {
    for (auto it = perChiave_.constBegin(); it != perChiave_.constEnd(); ++it) {
        if (it->servizio == NotificaViva::Servizio::Freedesktop && it->id == id &&
            it->demone == demone)
            return it.key();
    }
    return std::nullopt;
}

std::optional<quint64> NotificheVive::cercaGtk(const QString& idApp, const QString& idGtk) const {
    for (auto it = perChiave_.constBegin(); it != perChiave_.constEnd(); ++it) {
        if (it->servizio == NotificaViva::Servizio::Gtk && it->idApp == idApp && it->idGtk == idGtk)
            return it.key();
    }
    return std::nullopt;
}

void NotificheVive::togli(quint64 chiave) {
    if (perChiave_.remove(chiave)) {
        ordine_.removeOne(chiave);
        ++versione_;
    }
}

void NotificheVive::pota(double ora) {
    const QList<quint64> chiavi = ordine_;
    for (quint64 k : chiavi) {
        if (ora >= perChiave_.value(k).fine) togli(k);
    }
    while (!codaAttese_.empty() && ora - codaAttese_.front().second >= attesaMassima) {
        const auto [k, quando] = codaAttese_.front();
        codaAttese_.pop_front();
        auto it = attese_.constFind(k);
        if (it != attese_.constEnd() && it->quando == quando) scarta(it);
    }
    // Hash tables keep the size of their largest moment: after a flood, give it back.
    if (perChiave_.isEmpty() && perChiave_.capacity() > 64) perChiave_ = {};
    if (attese_.isEmpty() && attese_.capacity() > 64) attese_ = {};
    if (idInArrivo_.isEmpty() && idInArrivo_.capacity() > 64) idInArrivo_ = {};
    if (codaAttese_.empty() && codaCresciuta_) {
        std::deque<std::pair<ChiaveAttesa, double>>().swap(codaAttese_);
        codaCresciuta_ = false;
    }
    if (ordine_.isEmpty() && ordine_.capacity() > 64) ordine_ = {};
}

std::optional<QString> NotificheVive::appDi(const QString& nome, const QString& voce) const {
    if (QString n = controlliTolti(nome); !n.isEmpty()) return n;
    if (!voce.isEmpty() && nomeDaVoce_) {
        if (auto n = nomeDaVoce_(voce)) {
            if (QString pulito = controlliTolti(*n); !pulito.isEmpty()) return pulito;
        }
    }
    return std::nullopt;
}


}  // namespace ciarlino
