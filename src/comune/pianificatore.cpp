#include "comune/pianificatore.h"

#include <QObject>
#include <QTimerEvent>
#include <cmath>
#include <map>
#include <utility>

namespace ciarlino {

// ---- event-loop timers ----

namespace {

class Orologeria final : public QObject {
public:
    struct Prenotazione {
        std::uint64_t numero;  // timer ids are reused as soon as a timer is killed
        std::function<void()> azione;
    };
    std::map<int, Prenotazione> azioni;
    std::uint64_t prossimoNumero = 0;
    int chiamateInCorso = 0;  // nested event loops may run calls inside calls

protected:
    void timerEvent(QTimerEvent* evento) override {
        const int id = evento->timerId();
        killTimer(id);
        auto it = azioni.find(id);
        if (it == azioni.end()) return;
        std::function<void()> azione = std::move(it->second.azione);
        azioni.erase(it);
        ++chiamateInCorso;
        azione();
        // If the call destroyed the scheduler, this object stays alive until the event loop
        // deletes it (see Stato), so the count can still be updated.
        --chiamateInCorso;
    }
};

}  // namespace

struct PianificatoreQt::Stato {
    Orologeria* orologeria = new Orologeria;
    ~Stato() {
        // A call may destroy its own scheduler (a scene ending in alFine, whose callback
        // discards the scene): the timer object is then still inside its event handler, so it
        // goes at the next turn of the event loop instead of now.
        for (const auto& [id, azione] : orologeria->azioni) orologeria->killTimer(id);
        orologeria->azioni.clear();
        if (orologeria->chiamateInCorso > 0) {
            orologeria->deleteLater();
        } else {
            delete orologeria;
        }
    }
};

namespace {

class AppuntamentoQt final : public Appuntamento {
public:
    AppuntamentoQt(std::weak_ptr<PianificatoreQt::Stato> stato, int id, std::uint64_t numero)
        : stato_(std::move(stato)), id_(id), numero_(numero) {}
    ~AppuntamentoQt() override {
        auto stato = stato_.lock();
        if (!stato) return;
        // The id may already belong to a later booking (the call ran, its timer was killed
        // and the id handed out again): only this booking's own call is cancelled.
        auto& azioni = stato->orologeria->azioni;
        const auto it = azioni.find(id_);
        if (it == azioni.end() || it->second.numero != numero_) return;
        azioni.erase(it);
        stato->orologeria->killTimer(id_);
    }

private:
    std::weak_ptr<PianificatoreQt::Stato> stato_;
    int id_;
    std::uint64_t numero_;
};

}  // namespace

PianificatoreQt::PianificatoreQt() : stato_(std::make_shared<Stato>()) {}
PianificatoreQt::~PianificatoreQt() = default;

std::unique_ptr<Appuntamento> PianificatoreQt::dopo(std::chrono::nanoseconds attesa,
                                                    std::function<void()> azione) {
    // Never early: a fraction of a millisecond waits one more.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(attesa);
    const int id =
        stato_->orologeria->startTimer(std::max<std::int64_t>(ms.count(), 0), Qt::PreciseTimer);
    if (id == 0) return std::make_unique<Appuntamento>();
    const std::uint64_t numero = stato_->orologeria->prossimoNumero++;
    stato_->orologeria->azioni.emplace(id, Orologeria::Prenotazione{numero, std::move(azione)});
    return std::make_unique<AppuntamentoQt>(stato_, id, numero);
}

// ---- virtual time ----

struct PianificatoreVirtuale::Stato {
    double inizio = 0;
    std::int64_t adesso = 0;  // nanoseconds since inizio
    std::uint64_t prossimoNumero = 0;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> coda;
};

namespace {

class AppuntamentoVirtuale final : public Appuntamento {
public:
    AppuntamentoVirtuale(std::weak_ptr<PianificatoreVirtuale::Stato> stato,
                         std::pair<std::int64_t, std::uint64_t> chiave)
        : stato_(std::move(stato)), chiave_(chiave) {}
    ~AppuntamentoVirtuale() override {
        if (auto stato = stato_.lock()) stato->coda.erase(chiave_);
    }

private:
    std::weak_ptr<PianificatoreVirtuale::Stato> stato_;
    std::pair<std::int64_t, std::uint64_t> chiave_;
};

}  // namespace

PianificatoreVirtuale::PianificatoreVirtuale(double inizio) : stato_(std::make_shared<Stato>()) {
    stato_->inizio = inizio;
}
PianificatoreVirtuale::~PianificatoreVirtuale() = default;

std::unique_ptr<Appuntamento> PianificatoreVirtuale::dopo(std::chrono::nanoseconds attesa,
                                                          std::function<void()> azione) {
    const std::pair chiave{stato_->adesso + std::max<std::int64_t>(attesa.count(), 0),
                           stato_->prossimoNumero++};
    stato_->coda.emplace(chiave, std::move(azione));
    return std::make_unique<AppuntamentoVirtuale>(stato_, chiave);
}

double PianificatoreVirtuale::adesso() const {
    return stato_->inizio + static_cast<double>(stato_->adesso) * 1e-9;
}

Orologio PianificatoreVirtuale::orologio() const {
    std::weak_ptr<Stato> debole = stato_;
    return [debole] {
        auto stato = debole.lock();
        return stato ? stato->inizio + static_cast<double>(stato->adesso) * 1e-9 : 0.0;
    };
}

std::int64_t PianificatoreVirtuale::trascorsi() const { return stato_->adesso; }

bool PianificatoreVirtuale::eseguiProssimo() {
    if (stato_->coda.empty()) return false;
    auto it = stato_->coda.begin();
    stato_->adesso = std::max(stato_->adesso, it->first.first);
    std::function<void()> azione = std::move(it->second);
    stato_->coda.erase(it);
    azione();
    return true;
}

void PianificatoreVirtuale::avanzaFinoA(double t) {
    const auto limite = static_cast<std::int64_t>(std::llround((t - stato_->inizio) * 1e9));
    while (!stato_->coda.empty() && stato_->coda.begin()->first.first <= limite) {
        eseguiProssimo();
    }
    stato_->adesso = std::max(stato_->adesso, limite);
}

bool PianificatoreVirtuale::eseguiTutto(int massimo) {
    for (int i = 0; i < massimo; ++i) {
        if (!eseguiProssimo()) return true;
    }
    return stato_->coda.empty();
}

std::size_t PianificatoreVirtuale::inAttesa() const { return stato_->coda.size(); }

// ---- repeated calls ----

Ripetizione::Ripetizione(Pianificatore& pianificatore, std::chrono::nanoseconds intervallo,
                         std::function<void()> azione)
    : pianificatore_(pianificatore), intervallo_(intervallo), azione_(std::move(azione)) {}

void Ripetizione::avvia() { prossima_ = pianificatore_.dopo(intervallo_, [this] { scatta(); }); }

void Ripetizione::scatta() {
    avvia();
    // The call may stop this repetition or destroy it: it runs from a copy.
    const std::function<void()> azione = azione_;
    azione();
}

}  // namespace ciarlino
