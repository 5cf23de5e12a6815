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
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "presentation/speechd/motore_speechd.h"
#include "presentation/voce.h"

// libspeechd 0.11 leaks its error text (a glib printf) when it cannot connect, inside
// spd_open2; glib has no frame pointers, so the fast unwinder stops at vasprintf.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:spd_open2\nleak:__vasprintf_internal\n";
}

namespace ciarlino {
namespace {

// Polls `condizione` until it holds or `ms` have passed.
bool entro(int ms, const std::function<bool()>& condizione) {
    const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fine) {
        if (condizione()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condizione();
}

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
        for (int c : accettate_) ::shutdown(c, SHUT_RDWR);
        if (risponditore_.joinable()) risponditore_.join();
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
    // Takes the waiting connection and answers it, on a thread of its own until the client
    // hangs up, with the fewest replies of the service's protocol that let a client connect,
    // speak and quit (no voices, no events).
    void rispondi() {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        accettate_.push_back(c);
        risponditore_ = std::thread([c] {
            auto scrivi = [c](const char* r) { (void)!::send(c, r, std::strlen(r), MSG_NOSIGNAL); };
            std::string dentro;
            bool testo = false;  // between SPEAK and the lone "."
            char buf[512];
            for (;;) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) return;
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
        });
    }

private:
    QTemporaryDir dir_;
    std::string percorso_;
    int fd_ = -1;
    bool pronta_ = false;
    std::vector<int> accettate_;
    std::thread risponditore_;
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
    EXPECT_TRUE(entro(5000, [&] { return !voce.staParlando(); }));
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
            ASSERT_TRUE(entro(5000, [&] { return !voce.staParlando(); }));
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
        presa.rispondi();
        voce.ferma();
    }
}

}  // namespace
}  // namespace ciarlino
