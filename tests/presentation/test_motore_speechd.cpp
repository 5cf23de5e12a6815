// The speech-dispatcher engine without a running service: its language rule, a service that is
// missing, and that nothing reaches the service before the first text.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "presentation/speechd/motore_speechd.h"
#include "presentation/voce.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

// libspeechd 0.11 leaks its error text (a glib printf) when it cannot connect, inside
// spd_open2; glib has no frame pointers, so the fast unwinder stops at vasprintf.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:spd_open2\nleak:__vasprintf_internal\n";
}

namespace ciarlino {
namespace {

// A listening socket at a private path that SPEECHD_ADDRESS points to: every connection
// attempt of libspeechd waits in its queue, where the test sees it.
class PresaSpia final {
public:
    PresaSpia() {
        percorso_ = dir_.filePath(QStringLiteral("speechd.sock")).toStdString();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, percorso_.c_str(), sizeof(a.sun_path) - 1);
        pronta_ = fd_ >= 0 && percorso_.size() < sizeof(a.sun_path) &&
                  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
                  ::listen(fd_, 8) == 0;
        vecchio_ = qgetenv("SPEECHD_ADDRESS");
        qputenv("SPEECHD_ADDRESS", QByteArray("unix_socket:") + percorso_.c_str());
    }
    ~PresaSpia() {
        {
            std::lock_guard blocco(mutex_);
            chiusa_ = true;
            for (int c : accettate_) ::shutdown(c, SHUT_RDWR);
        }
        // Wakes a thread waiting in accept.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        for (auto& t : risponditori_) t.join();
        for (auto& t : connessioni_) t.join();
        for (int c : accettate_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
        qputenv("SPEECHD_ADDRESS", vecchio_);
    }
    Q_DISABLE_COPY_MOVE(PresaSpia)

    bool pronta() const { return pronta_; }
    // Whether a connection is waiting, within `ms`.
    bool chiamata(int ms) const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
    }
    // How a connection is answered.
    enum class Modo {
        risponde,     // the fewest replies of the service's protocol that let a client connect,
                      // speak and quit (no voices, no events)
        muto,         // reads everything and never answers
        mutoAlTesto,  // answers everything but the text to speak
    };

    // Takes the waiting connection and answers it, on a thread of its own until the client
    // hangs up.
    void rispondi(Modo modo = Modo::risponde) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        {
            std::lock_guard blocco(mutex_);
            accettate_.push_back(c);
        }
        risponditori_.emplace_back([c, modo] { servi(c, modo); });
    }

    // Answers every connection from now on, each as `modo` says, until destroyed.
    void rispondiATutti(Modo modo) {
        risponditori_.emplace_back([this, modo] {
            for (;;) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::lock_guard blocco(mutex_);
                if (chiusa_) {
                    ::close(c);
                    return;
                }
                accettate_.push_back(c);
                connessioni_.emplace_back([c, modo] { servi(c, modo); });
            }
        });
    }

    // Connections taken so far.
    std::size_t accettate() const {
        std::lock_guard blocco(mutex_);
        return accettate_.size();
    }

private:
    static void servi(int c, Modo modo) {
        auto scrivi = [c](const char* r) { (void)!::send(c, r, std::strlen(r), MSG_NOSIGNAL); };
        std::string dentro;
        bool testo = false;  // between SPEAK and the lone "."
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) return;
            if (modo == Modo::muto) continue;
            dentro.append(buf, static_cast<std::size_t>(n));
            for (std::size_t fine; (fine = dentro.find("\r\n")) != std::string::npos;) {
                std::string riga = dentro.substr(0, fine);
                dentro.erase(0, fine + 2);
                // Commands are case-blind ("speak").
                std::transform(riga.begin(), riga.end(), riga.begin(),
                               [](unsigned char ch) { return std::toupper(ch); });
                if (testo) {
                    if (riga == ".") {
                        testo = false;
                        scrivi("225-1\r\n225 OK MESSAGE QUEUED\r\n");
                    }
                } else if (riga.rfind("SPEAK", 0) == 0) {
                    if (modo == Modo::mutoAlTesto) continue;
                    testo = true;
                    scrivi("230 OK RECEIVING DATA\r\n");
                } else if (riga.rfind("HISTORY GET CLIENT_ID", 0) == 0) {
                    scrivi("245-1\r\n245 OK CLIENT ID SENT\r\n");
                } else if (riga.rfind("LIST SYNTHESIS_VOICES", 0) == 0) {
                    scrivi("249 OK VOICE LIST SENT\r\n");
                } else if (riga.rfind("QUIT", 0) == 0) {
                    scrivi("231 HAPPY HACKING\r\n");
                } else {
                    scrivi("200 OK\r\n");
                }
            }
        }
    }

private:
    QTemporaryDir dir_;
    std::string percorso_;
    int fd_ = -1;
    bool pronta_ = false;
    mutable std::mutex mutex_;
    bool chiusa_ = false;
    std::vector<int> accettate_;
    std::vector<std::thread> risponditori_;
    std::vector<std::thread> connessioni_;
    QByteArray vecchio_;
};

// The developer log lines of the voice, as they come (from the engine's worker too).
struct RigheVoce {
    static inline std::mutex mutex;
    static inline std::vector<QString> righe;
    static inline QtMessageHandler precedente = nullptr;

    RigheVoce() {
        std::lock_guard blocco(mutex);
        righe.clear();
        precedente = qInstallMessageHandler(&raccogli);
    }
    ~RigheVoce() { qInstallMessageHandler(precedente); }
    Q_DISABLE_COPY_MOVE(RigheVoce)

    static void raccogli(QtMsgType tipo, const QMessageLogContext& c, const QString& testo) {
        if (c.category && std::strcmp(c.category, "ciarlino.voce") == 0) {
            std::lock_guard blocco(mutex);
            righe.push_back(testo);
        }
        if (precedente) precedente(tipo, c, testo);
    }
    static std::vector<QString> tutte() {
        std::lock_guard blocco(mutex);
        return righe;
    }
};

TEST(MotoreSpeechd, languageCode_fromTagToTheServiceVoices) {
    const std::vector<std::string> espeak = {"af", "en", "en-us", "en-gb", "it", "pt-br", "de"};
    struct Caso {
        QStringList lingue;
        std::string atteso;
    };
    const Caso casi[] = {
        {{"en-US", "it-IT"}, "en-us"},  // exact region
        {{"it-IT"}, "it"},              // the language without region
        {{"en-AU", "it-IT"}, "en"},     // no such region: the plain language
        {{"pt-PT", "it-IT"}, "pt-br"},  // only another region of it
        {{"xx-YY", "it-IT"}, "it"},     // no voice: Italian
        {{"en_US"}, "en-us"},           // POSIX spelling
        {{"fi-FI", "ja-JP"}, ""},       // neither: the service's default voice
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(MotoreSpeechd::codiceLingua(c.lingue, espeak), c.atteso)
            << c.lingue.join(',').toStdString();
    }
}

TEST(MotoreSpeechd, noService_neverClaimsToSpeak) {
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/ciarlino-test.sock");
    auto m = std::make_unique<MotoreSpeechd>();
    MotoreSpeechd* motore = m.get();
    Voce voce(std::move(m));
    motore->collega();
    EXPECT_FALSE(motore->attendiConnessione(std::chrono::seconds(10)));
    voce.leggi(QStringLiteral("Ciao"));
    // The text is handed to the worker, which finds no service: speaking ends at once.
    EXPECT_TRUE(test::aspetta([&] { return !voce.staParlando(); }, 5000));
    // Without a service nothing fails and it never claims to speak.
    voce.ferma();
    EXPECT_FALSE(voce.staParlando());
}

TEST(MotoreSpeechd, noService_loggedOnceForManyTexts) {
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/ciarlino-test.sock");
    RigheVoce log;
    {
        Voce voce(std::make_unique<MotoreSpeechd>());
        for (const char* testo : {"uno", "due", "tre"}) {
            voce.leggi(QString::fromLatin1(testo));
            ASSERT_TRUE(test::aspetta([&] { return !voce.staParlando(); }, 5000));
        }
    }
    const std::vector<QString> righe = RigheVoce::tutte();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_TRUE(righe[0].startsWith(QStringLiteral("no speech service"))) << righe[0].toStdString();
}

TEST(MotoreSpeechd, madeAndStopped_neverReachesTheService) {
    PresaSpia presa;
    ASSERT_TRUE(presa.pronta());
    {
        auto m = std::make_unique<MotoreSpeechd>();
        MotoreSpeechd* motore = m.get();
        Voce voce(std::move(m));
        voce.ferma();
        voce.ferma();
        EXPECT_FALSE(voce.staParlando());
        ASSERT_TRUE(motore->attendiQuiete(std::chrono::seconds(10)));
    }  // the engine's worker has ended: an attempt it made would be waiting now
    EXPECT_FALSE(presa.chiamata(0)) << "connected without a text to read";

    // The same engine does reach that address as soon as there is something to read.
    {
        Voce voce(std::make_unique<MotoreSpeechd>());
        voce.ferma();
        voce.leggi(QStringLiteral("Ciao"));
        ASSERT_TRUE(presa.chiamata(10000)) << "the first text never reached the service";
        presa.rispondiATutti(PresaSpia::Modo::risponde);
        ASSERT_TRUE(
            test::aspetta([&] { return voce.haIniziato() && presa.accettate() >= 2; }, 10000));
        voce.ferma();
    }
}

using Orologio = std::chrono::steady_clock;

double secondiDa(Orologio::time_point t) {
    return std::chrono::duration<double>(Orologio::now() - t).count();
}

// A service that takes the connection and never answers, or answers until it is given a text:
// the text is given up in time, the engine lets go at once, and it says so once.
struct CasoMuto {
    const char* nome;
    PresaSpia::Modo modo;
};

class ServizioMuto : public ::testing::TestWithParam<CasoMuto> {};

TEST_P(ServizioMuto, textGivenUpInTimeAndTheEngineLetsGoAtOnce) {
    PresaSpia presa;
    ASSERT_TRUE(presa.pronta());
    presa.rispondiATutti(GetParam().modo);
    RigheVoce log;
    auto m = std::make_unique<MotoreSpeechd>();
    const auto inizio = Orologio::now();
    m->parla(QStringLiteral("Ciao"), {QStringLiteral("it-IT")}, 1.25);
    EXPECT_FALSE(m->haIniziato());
    // The probe (or the request) waits its limit, then the text is dropped.
    EXPECT_TRUE(test::aspetta([&] { return !m->staParlando(); }, 6000));
    const double abbandono = secondiDa(inizio);
    EXPECT_LT(abbandono, 2 * MotoreSpeechd::attesaRisposta.count() / 1000.0 + 1.0);

    // Once more, and this time the engine is destroyed while it waits.
    m->parla(QStringLiteral("Di nuovo"), {QStringLiteral("it-IT")}, 1.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m->staParlando());
    const auto fine = Orologio::now();
    m.reset();
    EXPECT_LT(secondiDa(fine), 0.5);

    std::size_t detti = 0;
    for (const QString& riga : RigheVoce::tutte())
        if (riga.contains(QStringLiteral("does not answer")) ||
            riga.contains(QStringLiteral("stopped answering")))
            ++detti;
    EXPECT_GE(detti, 1u);
    EXPECT_LE(detti, 2u);
}

INSTANTIATE_TEST_SUITE_P(Servizi, ServizioMuto,
                         ::testing::Values(CasoMuto{"neverAnswers", PresaSpia::Modo::muto},
                                           CasoMuto{"silentAtTheText",
                                                    PresaSpia::Modo::mutoAlTesto}),
                         ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
