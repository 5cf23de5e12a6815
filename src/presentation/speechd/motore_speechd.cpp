#include "presentation/speechd/motore_speechd.h"

#include <libspeechd.h>
#include <pthread.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>

namespace ciarlino {

namespace {

Q_LOGGING_CATEGORY(lcVoce, "ciarlino.voce")

// libspeechd's callbacks carry no user pointer, only the client id: route them from here.
std::mutex mutexRegistro;
std::map<std::size_t, MotoreSpeechd*>& registro() {
    static std::map<std::size_t, MotoreSpeechd*> mappa;
    return mappa;
}

void richiamo(std::size_t messaggio, std::size_t cliente, SPDNotificationType tipo) {
    std::lock_guard blocco(mutexRegistro);
    auto it = registro().find(cliente);
    if (it != registro().end()) it->second->evento(messaggio, static_cast<int>(tipo));
}

SPDConnection* spd(void* c) { return static_cast<SPDConnection*>(c); }

std::string minuscolo(std::string s) {
    std::replace(s.begin(), s.end(), '_', '-');
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The languages of the service's voices. espeak-ng lists thousands of voices (half a megabyte):
// the library's own list parser rescans the rest of the reply for every line, so the plain
// reply is read here, once, line by line ("249-name<TAB>language<TAB>variant").
std::vector<std::string> lingueDelServizio(SPDConnection* c) {
    std::vector<std::string> lingue;
    char* risposta = nullptr;
    if (spd_execute_command_with_reply(c, "LIST SYNTHESIS_VOICES", &risposta) != 0 || !risposta) {
        std::free(risposta);
        return lingue;
    }
    std::set<std::string> viste;
    const std::string testo(risposta);
    std::free(risposta);
    std::size_t i = 0;
    while (i < testo.size()) {
        std::size_t fine = testo.find('\n', i);
        if (fine == std::string::npos) fine = testo.size();
        std::string riga = testo.substr(i, fine - i);
        i = fine + 1;
        if (!riga.empty() && riga.back() == '\r') riga.pop_back();
        if (riga.size() < 4 || riga.compare(0, 4, "249-") != 0) continue;
        const std::size_t a = riga.find('\t');
        if (a == std::string::npos) continue;
        const std::size_t b = riga.find('\t', a + 1);
        std::string lingua =
            riga.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (!lingua.empty() && lingua != "none" && viste.insert(lingua).second) {
            lingue.push_back(std::move(lingua));
        }
    }
    return lingue;
}

}  // namespace

MotoreSpeechd::MotoreSpeechd() : lavoratore_([this] { lavora(); }) {}

MotoreSpeechd::~MotoreSpeechd() {
    {
        std::lock_guard blocco(mutex_);
        fine_ = true;
    }
    cv_.notify_all();
    lavoratore_.join();
}

void MotoreSpeechd::ferma() {
    {
        std::lock_guard blocco(mutex_);
        // Texts not yet handed over are dropped; the one being spoken is cancelled next.
        std::erase_if(coda_, [](const Richiesta& r) { return r.tipo == Richiesta::Tipo::parla; });
        attuale_ = 0;
        Richiesta r;
        r.generazione = ++generazione_;
        coda_.push_back(std::move(r));
    }
    cv_.notify_all();
}

void MotoreSpeechd::parla(const QString& testo, const QStringList& lingue, double tono) {
    {
        std::lock_guard blocco(mutex_);
        Richiesta r;
        r.tipo = Richiesta::Tipo::parla;
        r.testo = testo.toStdString();
        r.lingue = lingue;
        // The service's pitch runs from −100 to 100, 0 being normal: 1.25 times is +25.
        r.tono = std::clamp(static_cast<int>(std::lround((tono - 1) * 100)), -100, 100);
        r.generazione = ++generazione_;
        coda_.push_back(std::move(r));
    }
    cv_.notify_all();
}

bool MotoreSpeechd::staParlando() const {
    std::lock_guard blocco(mutex_);
    const bool inCoda = std::any_of(coda_.begin(), coda_.end(), [](const Richiesta& r) {
        return r.tipo == Richiesta::Tipo::parla;
    });
    return inCoda || (inLavoro_ != 0 && inLavoro_ == generazione_) ||
           (attuale_ != 0 && !finiti_.contains(attuale_));
}

void MotoreSpeechd::collega() {
    {
        std::lock_guard blocco(mutex_);
        Richiesta r;
        r.tipo = Richiesta::Tipo::collega;
        coda_.push_back(std::move(r));
    }
    cv_.notify_all();
}

bool MotoreSpeechd::attendiQuiete(std::chrono::milliseconds attesa) {
    std::unique_lock blocco(mutex_);
    return cv_.wait_for(blocco, attesa, [this] { return coda_.empty() && !occupato_; });
}

bool MotoreSpeechd::attendiConnessione(std::chrono::milliseconds attesa) {
    std::unique_lock blocco(mutex_);
    cv_.wait_for(blocco, attesa, [this] { return tentato_; });
    return connesso_;
}

std::vector<std::string> MotoreSpeechd::lingueDisponibili() const {
    std::lock_guard blocco(mutex_);
    return lingueDisponibili_;
}

void MotoreSpeechd::evento(std::size_t messaggio, int tipo) {
    std::lock_guard blocco(mutex_);
    // The callbacks carry the event's kind (SPD_EVENT_*), whatever their declared type says.
    if (tipo == SPD_EVENT_END || tipo == SPD_EVENT_CANCEL) finiti_.insert(messaggio);
}

std::string MotoreSpeechd::codiceLingua(const QStringList& lingue,
                                        const std::vector<std::string>& disponibili) {
    for (const QString& tag : lingue) {
        const std::string voluto = minuscolo(tag.toStdString());
        const std::string primaria = voluto.substr(0, voluto.find('-'));
        if (primaria.empty()) continue;
        const std::string* stessaLingua = nullptr;
        for (const std::string& codice : disponibili) {
            const std::string c = minuscolo(codice);
            if (c == voluto) return codice;
            if (!stessaLingua && (c == primaria || c.rfind(primaria + "-", 0) == 0)) {
                // The plain language ("it") is preferred to another region of it.
                stessaLingua = &codice;
            }
        }
        for (const std::string& codice : disponibili) {
            if (minuscolo(codice) == primaria) return codice;
        }
        if (stessaLingua) return *stessaLingua;
    }
    return {};
}

bool MotoreSpeechd::connetti() {
    char* errore = nullptr;
    // The address comes from SPEECHD_ADDRESS or the user's default socket; autospawn starts
    // the service when the desktop has not.
    SPDConnection* c =
        spd_open2("ciarlino", "voce", nullptr, SPD_MODE_THREADED, nullptr, 1, &errore);
    if (!c) {
        // Once until the service is reached again: every text retries.
        if (!mancaDetto_) {
            qCInfo(lcVoce).nospace()
                << "no speech service" << (errore ? ": " : "") << (errore ? errore : "");
            mancaDetto_ = true;
        }
        std::free(errore);
        return false;
    }
    std::free(errore);
    mancaDetto_ = false;
    c->callback_end = richiamo;
    c->callback_cancel = richiamo;
    {
        std::lock_guard blocco(mutexRegistro);
        registro()[static_cast<std::size_t>(spd_get_client_id(c))] = this;
    }
    spd_set_notification_on(c, SPD_END);
    spd_set_notification_on(c, SPD_CANCEL);
    std::vector<std::string> lingue = lingueDelServizio(c);
    {
        std::lock_guard blocco(mutex_);
        lingueDisponibili_ = std::move(lingue);
    }
    connessione_ = c;
    return true;
}

void MotoreSpeechd::chiudi() {
    if (!connessione_) return;
    {
        std::lock_guard blocco(mutexRegistro);
        for (auto it = registro().begin(); it != registro().end();) {
            it = it->second == this ? registro().erase(it) : std::next(it);
        }
    }
    spd_close(spd(connessione_));
    connessione_ = nullptr;
}

bool MotoreSpeechd::prova() {
    const bool ok = connetti();
    {
        std::lock_guard blocco(mutex_);
        tentato_ = true;
        connesso_ = ok;
    }
    cv_.notify_all();
    return ok;
}

void MotoreSpeechd::esegui(const Richiesta& r) {
    if (r.tipo == Richiesta::Tipo::ferma) {
        // Not connected: nothing can be speaking, and stopping must not reach the service.
        if (connessione_) spd_cancel(spd(connessione_));
        return;
    }
    if (!connessione_ && !prova()) return;
    if (r.tipo == Richiesta::Tipo::collega) return;
    const std::string lingua = codiceLingua(r.lingue, lingueDisponibili());
    if (!lingua.empty()) spd_set_language(spd(connessione_), lingua.c_str());
    spd_set_voice_rate(spd(connessione_), 0);
    spd_set_voice_pitch(spd(connessione_), r.tono);
    int id = spd_say(spd(connessione_), SPD_TEXT, r.testo.c_str());
    if (id < 0) {
        // The service went away: one fresh connection, one more try.
        chiudi();
        if (!connetti()) return;
        if (!lingua.empty()) spd_set_language(spd(connessione_), lingua.c_str());
        spd_set_voice_rate(spd(connessione_), 0);
        spd_set_voice_pitch(spd(connessione_), r.tono);
        id = spd_say(spd(connessione_), SPD_TEXT, r.testo.c_str());
        if (id < 0) return;
    }
    std::lock_guard blocco(mutex_);
    if (r.generazione == generazione_) {
        attuale_ = static_cast<std::size_t>(id);
        std::erase_if(finiti_, [this](std::size_t m) { return m < attuale_; });
    }
}

void MotoreSpeechd::lavora() {
    // libspeechd writes to its socket without MSG_NOSIGNAL: a service that goes away mid-talk
    // would raise SIGPIPE and end the whole program. On this thread (and the library's own
    // threads, which inherit its mask) the write fails instead, and the engine reconnects.
    sigset_t tubo;
    sigemptyset(&tubo);
    sigaddset(&tubo, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &tubo, nullptr);
    for (;;) {
        Richiesta r;
        {
            std::unique_lock blocco(mutex_);
            cv_.wait(blocco, [this] { return fine_ || !coda_.empty(); });
            if (fine_) break;
            r = std::move(coda_.front());
            coda_.pop_front();
            inLavoro_ = r.tipo == Richiesta::Tipo::parla ? r.generazione : 0;
            occupato_ = true;
        }
        esegui(r);
        {
            std::lock_guard blocco(mutex_);
            inLavoro_ = 0;
            occupato_ = false;
            connesso_ = connessione_ != nullptr;
        }
        cv_.notify_all();
    }
    if (connessione_) spd_cancel(spd(connessione_));
    chiudi();
}

}  // namespace ciarlino
