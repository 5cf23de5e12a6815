#include "presentation/speechd/motore_speechd.h"

#include <libspeechd.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "presentation/speechd/log_voce.h"

Q_LOGGING_CATEGORY(lcVoce, "ciarlino.voce", QtInfoMsg)

namespace ciarlino {

class MotoreSpeechd::Nucleo {
public:
    void ferma();
    void parla(const QString& testo, const QStringList& lingue, double tono);
    bool staParlando() const;
    bool haIniziato() const;
    void collega();
    bool attendiQuiete(std::chrono::milliseconds attesa);
    bool attendiConnessione(std::chrono::milliseconds attesa);
    std::vector<std::string> lingueDisponibili() const;

    // Called by the service's event thread.
    void evento(std::size_t messaggio, int tipo);

    // The worker's loop, until `termina`.
    void lavora();
    // Asks the worker to end, cutting off a request in progress; waits up to `attesa` for it to
    // end; whether it did.
    bool termina(std::chrono::milliseconds attesa);
    // Shuts the connection down when a request on it has taken longer than `attesaRisposta`
    // (or at once, with `subito`), so that the worker's call returns.
    void sbloccaSeFermo(bool subito = false) const;

private:
    struct Richiesta {
        enum class Tipo { ferma, parla, collega };
        Tipo tipo = Tipo::ferma;
        std::string testo;
        QStringList lingue;
        int tono = 0;
        unsigned long generazione = 0;
    };

    // Marks the worker's time inside the service on an open connection.
    class InServizio {
    public:
        explicit InServizio(Nucleo& n);
        ~InServizio();
        Q_DISABLE_COPY_MOVE(InServizio)

    private:
        Nucleo& n_;
    };

    bool connetti();
    bool prova();  // connetti(), noting the outcome
    void chiudi();
    void esegui(const Richiesta& r);
    // Whether the service at the address libspeechd would use answers a probe in time (also
    // when it cannot be probed here: then libspeechd finds out).
    bool risponde();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Richiesta> coda_;
    bool fine_ = false;
    bool finito_ = false;   // the worker has left its loop and closed the connection
    bool tentato_ = false;  // first connection attempt over
    bool connesso_ = false;
    unsigned long generazione_ = 0;  // of the newest request
    unsigned long inLavoro_ = 0;     // generation of the text being handed over (0: none)
    bool occupato_ = false;          // a request is being handled
    std::size_t attuale_ = 0;        // id of the message being spoken (0: none)
    std::set<std::size_t> finiti_;   // ids that have ended or were cancelled

    // The request in progress on the open connection: since when (0: none) and its socket.
    mutable std::mutex mutexServizio_;
    std::int64_t inServizioDal_ = 0;
    int presa_ = -1;
    mutable bool tagliata_ = false;  // a stall was logged since the service last took a text

    // Worker thread only.
    void* connessione_ = nullptr;  // SPDConnection (an unnamed struct: no forward declaration)
    bool mancaDetto_ = false;      // the missing service was logged since the last connection
    bool mutoDetto_ = false;       // the silent service was logged since the last connection
    std::vector<std::string> lingueDisponibili_;
};

namespace {

// libspeechd's callbacks carry no user pointer, only the client id: route them from here.
std::mutex mutexRegistro;
std::map<std::size_t, MotoreSpeechd::Nucleo*>& registro() {
    static std::map<std::size_t, MotoreSpeechd::Nucleo*> mappa;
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

namespace {

std::int64_t adessoNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- the engine: the UI thread's side ----

MotoreSpeechd::MotoreSpeechd() : nucleo_(std::make_shared<Nucleo>()) {
    // The worker keeps its own reference: it may outlive the engine.
    lavoratore_ = std::thread([nucleo = nucleo_] { nucleo->lavora(); });
}

MotoreSpeechd::~MotoreSpeechd() {
    if (nucleo_->termina(attesaChiusura)) {
        lavoratore_.join();
    } else {
        qCWarning(lcVoce) << "the speech service does not let go: its thread is left to end";
        lavoratore_.detach();
    }
}

void MotoreSpeechd::ferma() { nucleo_->ferma(); }

void MotoreSpeechd::parla(const QString& testo, const QStringList& lingue, double tono) {
    nucleo_->parla(testo, lingue, tono);
}

bool MotoreSpeechd::staParlando() const { return nucleo_->staParlando(); }

bool MotoreSpeechd::haIniziato() const { return nucleo_->haIniziato(); }

void MotoreSpeechd::collega() { nucleo_->collega(); }

bool MotoreSpeechd::attendiQuiete(std::chrono::milliseconds attesa) {
    return nucleo_->attendiQuiete(attesa);
}

bool MotoreSpeechd::attendiConnessione(std::chrono::milliseconds attesa) {
    return nucleo_->attendiConnessione(attesa);
}

std::vector<std::string> MotoreSpeechd::lingueDisponibili() const {
    return nucleo_->lingueDisponibili();
}

// ---- the core ----

MotoreSpeechd::Nucleo::InServizio::InServizio(Nucleo& n) : n_(n) {
    std::lock_guard blocco(n_.mutexServizio_);
    n_.inServizioDal_ = adessoNs();
    n_.presa_ = spd(n_.connessione_)->socket;
}

MotoreSpeechd::Nucleo::InServizio::~InServizio() {
    // Under the lock: once it is released, the socket may be closed and its number reused.
    std::lock_guard blocco(n_.mutexServizio_);
    n_.inServizioDal_ = 0;
    n_.presa_ = -1;
}

void MotoreSpeechd::Nucleo::sbloccaSeFermo(bool subito) const {
    std::lock_guard blocco(mutexServizio_);
    if (inServizioDal_ == 0 || presa_ < 0) return;
    const auto fermo = std::chrono::nanoseconds(adessoNs() - inServizioDal_);
    if (!subito && fermo < attesaRisposta) return;
    if (!tagliata_ && !subito)
        qCInfo(lcVoce) << "the speech service stopped answering: its connection is cut off";
    tagliata_ = true;
    ::shutdown(presa_, SHUT_RDWR);
}

bool MotoreSpeechd::Nucleo::termina(std::chrono::milliseconds attesa) {
    {
        std::lock_guard blocco(mutex_);
        fine_ = true;
    }
    cv_.notify_all();
    // Nothing more will be spoken: a request in progress is not waited for.
    sbloccaSeFermo(true);
    std::unique_lock blocco(mutex_);
    return cv_.wait_for(blocco, attesa, [this] { return finito_; });
}

bool MotoreSpeechd::Nucleo::risponde() {
    char* errore = nullptr;
    SPDConnectionAddress* indirizzo = spd_get_default_address(&errore);
    std::free(errore);
    if (!indirizzo) return true;
    std::string presa;
    if (indirizzo->method == SPD_METHOD_UNIX_SOCKET && indirizzo->unix_socket_name)
        presa = indirizzo->unix_socket_name;
    SPDConnectionAddress__free(indirizzo);
    sockaddr_un a{};
    if (presa.empty() || presa.size() >= sizeof(a.sun_path)) return true;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, presa.c_str(), presa.size());
    // No socket, or nobody listening: libspeechd starts the service, as it does by itself.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        const bool pieno = errno == EAGAIN;  // a backlog that nobody empties
        ::close(fd);
        return !pieno;
    }
    // The one command that needs no client name; the service answers it and hangs up.
    static constexpr char quit[] = "QUIT\r\n";
    bool risposta = false;
    if (::send(fd, quit, sizeof quit - 1, MSG_NOSIGNAL) == ssize_t(sizeof quit - 1)) {
        const std::int64_t limite = adessoNs() + std::chrono::nanoseconds(attesaRisposta).count();
        for (;;) {
            {
                std::lock_guard blocco(mutex_);
                if (fine_) break;
            }
            const std::int64_t resto = limite - adessoNs();
            if (resto <= 0) break;
            pollfd p{fd, POLLIN, 0};
            const int ms = int(std::min<std::int64_t>(resto / 1'000'000 + 1, 50));
            if (::poll(&p, 1, ms) > 0) {
                char c;
                risposta = ::recv(fd, &c, 1, 0) == 1;
                break;
            }
        }
    }
    ::close(fd);
    return risposta;
}

void MotoreSpeechd::Nucleo::ferma() {
    sbloccaSeFermo();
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

void MotoreSpeechd::Nucleo::parla(const QString& testo, const QStringList& lingue, double tono) {
    sbloccaSeFermo();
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

bool MotoreSpeechd::Nucleo::staParlando() const {
    sbloccaSeFermo();
    std::lock_guard blocco(mutex_);
    const bool inCoda = std::any_of(coda_.begin(), coda_.end(), [](const Richiesta& r) {
        return r.tipo == Richiesta::Tipo::parla;
    });
    return inCoda || (inLavoro_ != 0 && inLavoro_ == generazione_) ||
           (attuale_ != 0 && !finiti_.contains(attuale_));
}

bool MotoreSpeechd::Nucleo::haIniziato() const {
    std::lock_guard blocco(mutex_);
    const bool inCoda = std::any_of(coda_.begin(), coda_.end(), [](const Richiesta& r) {
        return r.tipo == Richiesta::Tipo::parla;
    });
    return !inCoda && !(inLavoro_ != 0 && inLavoro_ == generazione_);
}

void MotoreSpeechd::Nucleo::collega() {
    {
        std::lock_guard blocco(mutex_);
        Richiesta r;
        r.tipo = Richiesta::Tipo::collega;
        coda_.push_back(std::move(r));
    }
    cv_.notify_all();
}

bool MotoreSpeechd::Nucleo::attendiQuiete(std::chrono::milliseconds attesa) {
    std::unique_lock blocco(mutex_);
    return cv_.wait_for(blocco, attesa, [this] { return coda_.empty() && !occupato_; });
}

bool MotoreSpeechd::Nucleo::attendiConnessione(std::chrono::milliseconds attesa) {
    std::unique_lock blocco(mutex_);
    cv_.wait_for(blocco, attesa, [this] { return tentato_; });
    return connesso_;
}

std::vector<std::string> MotoreSpeechd::Nucleo::lingueDisponibili() const {
    std::lock_guard blocco(mutex_);
    return lingueDisponibili_;
}

void MotoreSpeechd::Nucleo::evento(std::size_t messaggio, int tipo) {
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

bool MotoreSpeechd::Nucleo::connetti() {
    // libspeechd waits for every answer without a limit: a service that takes connections but
    // never answers would hold this thread for ever.
    if (!risponde()) {
        if (!mutoDetto_) {
            qCInfo(lcVoce) << "the speech service does not answer: reading aloud is skipped";
            mutoDetto_ = true;
        }
        return false;
    }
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
    mutoDetto_ = false;
    connessione_ = c;
    c->callback_end = richiamo;
    c->callback_cancel = richiamo;
    std::vector<std::string> lingue;
    {
        InServizio inServizio(*this);
        {
            std::lock_guard blocco(mutexRegistro);
            registro()[static_cast<std::size_t>(spd_get_client_id(c))] = this;
        }
        spd_set_notification_on(c, SPD_END);
        spd_set_notification_on(c, SPD_CANCEL);
        lingue = lingueDelServizio(c);
    }
    {
        std::lock_guard blocco(mutex_);
        lingueDisponibili_ = std::move(lingue);
    }
    return true;
}

void MotoreSpeechd::Nucleo::chiudi() {
    if (!connessione_) return;
    {
        std::lock_guard blocco(mutexRegistro);
        for (auto it = registro().begin(); it != registro().end();) {
            it = it->second == this ? registro().erase(it) : std::next(it);
        }
    }
    {
        InServizio inServizio(*this);
        spd_close(spd(connessione_));
    }
    connessione_ = nullptr;
}

bool MotoreSpeechd::Nucleo::prova() {
    const bool ok = connetti();
    {
        std::lock_guard blocco(mutex_);
        tentato_ = true;
        connesso_ = ok;
    }
    cv_.notify_all();
    return ok;
}

void MotoreSpeechd::Nucleo::esegui(const Richiesta& r) {
    if (r.tipo == Richiesta::Tipo::ferma) {
        // Not connected: nothing can be speaking, and stopping must not reach the service.
        if (connessione_) {
            InServizio inServizio(*this);
            spd_cancel(spd(connessione_));
        }
        return;
    }
    if (!connessione_ && !prova()) return;
    if (r.tipo == Richiesta::Tipo::collega) return;
    const std::string lingua = codiceLingua(r.lingue, lingueDisponibili());
    const auto di = [&] {
        InServizio inServizio(*this);
        if (!lingua.empty()) spd_set_language(spd(connessione_), lingua.c_str());
        spd_set_voice_rate(spd(connessione_), 0);
        spd_set_voice_pitch(spd(connessione_), r.tono);
        return spd_say(spd(connessione_), SPD_TEXT, r.testo.c_str());
    };
    int id = di();
    if (id < 0) {
        // The service went away (or was cut off): one fresh connection, one more try.
        chiudi();
        {
            std::lock_guard blocco(mutex_);
            if (fine_) return;
        }
        if (!connetti()) return;
        id = di();
        if (id < 0) return;
    }
    {
        // Answering again: a later stall is news.
        std::lock_guard blocco(mutexServizio_);
        tagliata_ = false;
    }
    std::lock_guard blocco(mutex_);
    if (r.generazione == generazione_) {
        attuale_ = static_cast<std::size_t>(id);
        std::erase_if(finiti_, [this](std::size_t m) { return m < attuale_; });
    }
}

void MotoreSpeechd::Nucleo::lavora() {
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
    if (connessione_) {
        InServizio inServizio(*this);
        spd_cancel(spd(connessione_));
    }
    chiudi();
    {
        std::lock_guard blocco(mutex_);
        finito_ = true;
    }
    cv_.notify_all();
}

}  // namespace ciarlino
