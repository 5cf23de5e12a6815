#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "comune/orologio.h"
#include "comune/pianificatore.h"
#include "comune/scrittore.h"
#include "intake/accessibilita.h"
#include "intake/notifica_letta.h"

namespace ciarlino {

// Notices new notifications by polling the notification centre's windows every
// 0.08 s on the thread that calls avvia(), reports each new banner once through
// allaNotifica and, when asked, hides the system's banner (never one the source marks
// critical: that one stays until the user dismisses it). The windows are read
// with the operations of LetturaBanner.
class NotificheWatcher final {
public:
    // The source is read at every poll and must outlive the watcher; the clock
    // gives the poll times; registro receives the diagnostic lines (none when empty);
    // the polls are booked on pianificatore (which must outlive the watcher), or on the
    // event loop's timers when it is null.
    explicit NotificheWatcher(Accessibilita& sorgente, Orologio orologio = orologioDiSistema(),
                              Scrittore registro = {}, Pianificatore* pianificatore = nullptr);
    ~NotificheWatcher();
    Q_DISABLE_COPY_MOVE(NotificheWatcher)

    // Receives each new notification, synchronously inside a poll, before its banner is touched.
    std::function<void(const NotificaLetta&)> allaNotifica;
    // Hide the system's banner; consulted only when deveNascondere is empty.
    bool nascondiBannerOriginale = true;
    // Asked right after allaNotifica whether to hide that notification's banner.
    std::function<bool()> deveNascondere;

    // Every new banner of a poll, reported or not (only the first new one of a poll is), and
    // whether it was closed: a reported banner once its close has been answered (at once when
    // it is left alone), the others at once, never touched. For the diagnostic recording.
    struct BannerVisto {
        QString titolo;
        std::optional<QString> app;
        bool riportato = false;
        bool chiuso = false;
    };
    std::function<void(const BannerVisto&)> alBannerVisto;

    // Starts polling every 0.08 s, or restarts it (never two timers). With a
    // source that tells of its changes, a change runs a poll at once, and the
    // 0.08 s timer runs only while a poll can find something new without one:
    // while the tree holds a window, while the source is not ready, or while a
    // signature is still remembered.
    void avvia();
    // Whether the 0.08 s polls are running (for tests and measurements).
    bool inAscolto() const;
    // One poll. Run by the timer; a driver with a virtual clock (tests, the
    // replay tool) may call it directly. Polls never overlap.
    void controlla();

private:
    void scrivi(const QString& riga) const;
    void pollSubito();

    // The steps of a poll.
    // The notification centre's element when the source is ready; the log says once when
    // that changes.
    Elemento appSePronta();
    // The windows' new banners: the first one, reported, and the others, only told of.
    struct Nuovi {
        std::optional<std::pair<QStringList, Elemento>> primo;
        QList<std::pair<QStringList, Elemento>> altri;  // only when someone listens
        int candidate = 0;                              // windows that may be banners
    };
    Nuovi leggiFinestre(const QList<Elemento>& finestre, double ora);
    void scriviConteggi(qsizetype finestre, int candidate);
    // Forgets the signatures not seen for a second; whether some are still remembered.
    bool dimenticaFirmeVecchie(double ora);
    // The lines and the callback of a new banner; the notification as reported.
    NotificaLetta riporta(const QStringList& testi, const Elemento& finestra);
    // Hides the reported banner, when asked to and allowed, and tells how that went.
    void nascondiBanner(const Elemento& finestra, const BannerVisto& visto);

    Accessibilita& sorgente_;
    Orologio orologio_;
    Scrittore registro_;
    PianificatoreScelto pianificatore_;
    Ripetizione timer;
    std::unique_ptr<Appuntamento> subito_;  // the poll at once after a change, while booked
    bool avviato_ = false;
    bool guidato_ = false;  // the source tells of its changes
    QHash<QString, double> firmeViste;
    QString ultimoConteggio;
    std::pair<qsizetype, int> conteggiScritti_;  // the counts in ultimoConteggio
    QSet<quint64> finestreWidget;
    bool inCorso_ = false;
    bool ripeti_ = false;  // a poll was asked for while one was running
    // What the developer log last said about the source, so it says it once per change.
    enum class Stato { Ignoto, NonFidato, SenzaProcesso, Pronto };
    Stato statoSegnalato_ = Stato::Ignoto;
    // Answers that come after the watcher has gone find this expired.
    std::shared_ptr<int> vita_ = std::make_shared<int>(0);
};

}  // namespace ciarlino
