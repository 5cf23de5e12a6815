#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "intake/notifica_letta.h"

namespace ciarlino {

// Notifications the user has not seen in full, kept to be played later in one go.
//
// The shell keeps here every notification whose scene was taken off screen before its bubble
// had been shown for its whole reading time (a burst, where each newest notification replaces
// the scene at once), and anything else that could not be shown when it came (for example
// while the session is locked). When the shell may show something again it takes them all
// with `prendi()` and plays them: one as its own scene, two or more as one catch-up scene
// (`AppDelegate::mostraArretrati`, with the texts of `testiRiepilogo`).
//
// The first `massimo` notifications are kept, each with its title and body cut to
// `titoloMassimo` and `testoMassimo` characters (more than a bubble shows); a flood beyond that
// is only counted, so the memory held stays bounded whatever arrives. Not thread-safe; UI
// thread only.
class Arretrati final {
public:
    static constexpr int massimo = 1000;
    static constexpr qsizetype titoloMassimo = 500;
    static constexpr qsizetype testoMassimo = 2000;

    // Keeps one notification, the newest so far.
    void aggiungi(NotificaLetta notifica);
    // Keeps these, oldest first, as the newest so far (a catch-up scene that was replaced
    // gives its notifications back).
    void aggiungiTutte(const QList<NotificaLetta>& piuVecchiePrima, int contateSoltanto = 0);

    bool vuoto() const { return quante() == 0; }
    // Every notification kept, counted ones included.
    int quante() const { return static_cast<int>(tenute_.size()) + contate_; }

    struct Raccolta {
        QList<NotificaLetta> notifiche;  // oldest first
        int contateSoltanto = 0;         // beyond those kept whole, only counted
        int quante() const { return static_cast<int>(notifiche.size()) + contateSoltanto; }
    };
    // Everything kept, and the collector emptied.
    Raccolta prendi();

private:
    QList<NotificaLetta> tenute_;
    int contate_ = 0;
};

// What a catch-up scene shows and says for several notifications.
struct TestiRiepilogo {
    QString titolo;   // "N notifiche"
    QString testo;    // one line per notification, newest first: "app — titolo"
    QString parlato;  // "N notifiche. " and the apps, newest first, each once
};

// The catch-up texts for a raccolta of two or more. At most `righe` lines are listed; when
// more notifications than that were kept, the last line is "e altre N" for the rest.
// `unaRiga` makes each line fit on one line of the bubble (by default it is left as it is).
TestiRiepilogo testiRiepilogo(const Arretrati::Raccolta& raccolta, int righe = 5,
                              const std::function<QString(const QString&)>& unaRiga = {});

}  // namespace ciarlino
