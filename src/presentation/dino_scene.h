#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "comune/orologio.h"
#include "comune/scrittore.h"
#include "presentation/animazione.h"
#include "presentation/dino_view.h"
#include "presentation/figura_piatta.h"
#include "presentation/fumetto.h"
#include "comune/pianificatore.h"

class QPainter;

namespace ciarlino {

class Voce;

// The phases of one appearance, in the order they are passed.
enum class Fase { fuori, entra, guarda, parla, esce };

// The figure's flags for a phase (boccaAperta left false).
FlagFigura flagPerFase(Fase fase);

// What a scene uses from its surroundings; every field may stay empty for the real thing.
struct AmbienteScena {
    // Times the sequence's waits. Empty: the event loop's timers (the scene owns them).
    // When given, it must outlive the scene.
    Pianificatore* pianificatore = nullptr;
    // Times the animations (seconds since the Unix epoch). Empty: the system clock.
    Orologio orologio;
    // Reads aloud; the program's one voice. Empty: nothing is read aloud. When given, it must
    // outlive the scene.
    Voce* voce = nullptr;
    // Makes the 3D figure. Empty: the flat stand-in (FiguraPiatta).
    CreaFigura creaFigura3D;
    // Where the scene says that the voice did not answer in time (the diagnostic log).
    // Empty: nowhere.
    Scrittore registro;
    // The notification's own icon for the bubble. Null: the bell.
    QImage icona;
};

// One appearance of a character for one notification: it walks in from the right, looks at
// the user, talks while the bubble shows the texts (and the voice reads them, if asked), walks
// back out and calls `alFine`.
//
// - Constructing starts nothing; `avvia()` (when the scene is first shown) runs the sequence
//   once, on the UI thread, through the scheduler; later calls do nothing.
// - `disegna` paints the scene at a moment t into a painter covering the overlay (W × H
//   points); it is meant to be called at every display frame and recomputes all positions
//   from W. It draws nothing else: the rest stays transparent.
// - `alFine` is called once, as the last step, from the scheduler's call; the callback may
//   destroy the scene.
// - Destroying the scene before its end stops it where it is: no further step runs, nothing
//   more is read aloud, `alFine` is never called, no timer is left behind. (The speech already
//   started is left to whoever discards the scene, which stops the voice.)
// - Each step is timed at the moment it was booked for (a late timer changes nothing of what it
//   starts), and the 3D figure is told of every flag the step changes at that moment, or at
//   its latest frame's time if that frame came later.
class DinoScene final {
public:
    static constexpr double scala = 0.7;
    static constexpr double margine = 16;
    static constexpr double yDino = 10;
    static constexpr double larghezzaFumetto = 300;
    static constexpr double scala3D = 0.66;

    DinoScene(QString titolo, QString testo, QString personaggio, bool grafica3D, bool leggiAVoce,
              std::function<void()> alFine, AmbienteScena ambiente = {});
    ~DinoScene();
    Q_DISABLE_COPY_MOVE(DinoScene)

    void avvia();

    // The text read aloud instead of titolo + ". " + testo (a catch-up scene lists its
    // notifications in the bubble but says only how many there are and from which apps).
    // Meant to be set before avvia().
    void impostaParlato(QString parlato) { parlato_ = std::move(parlato); }

    // Builds the bubble for an overlay of `area` (its card then stays inside the overlay, with
    // the scene's margin below it) and renders its image at `dpr`, so that no frame lays out or
    // blurs anything. Meant to be called once, before the first frame; a later call with the
    // same area only renders a missing ratio.
    void prepara(const QSizeF& area, double dpr);
    // The tallest card an overlay `altezzaArea` points high leaves room for.
    double altezzaMassimaFumetto(double altezzaArea) const;

    // Paints at time t (seconds on the scene's clock).
    void disegna(QPainter& p, const QSizeF& area, double t);
    // Paints now.
    void disegna(QPainter& p, const QSizeF& area);
    // The scene's clock (seconds since the Unix epoch).
    double adesso() const { return orologio_(); }

    // Where things are at time t on an overlay of width W.
    struct Disposizione {
        QRectF scatola;           // the character's box
        bool specchiata = false;  // the flat figure is mirrored about the box's centre
        QRectF fumetto;           // the bubble's card, unscaled
        QPointF ancora;           // the point the bubble scales about (overlay coordinates)
        double scalaFumetto = 0.05;
        double opacitaFumetto = 0;
    };
    Disposizione disposizione(double W, double t) const;
    // The part of the overlay the scene may paint into at time t (character, bubble, shadows,
    // tail), for overlays that must be shaped to what they show; empty before the start.
    QRectF ingombro(const QSizeF& area, double t) const;
    // The part of the overlay the scene may paint into over its whole life (every
    // ingombro at any time lies within it), for overlays that can only be as small
    // as what they show. The bubble must have been prepared for this area.
    QRectF ingombroMassimo(const QSizeF& area) const;

    // One frame as a window that repaints only what moved sees it.
    struct Copertura {
        QRectF coperta;                // the footprint at t, as `ingombro`
        std::vector<QRectF> cambiate;  // may look different from the frame reported before
        // Only the figure's slow motion (breathing, mouth, eyes) goes on: the character
        // stands where it stood and the bubble is as it was.
        bool ferma = false;
    };
    // What the scene covers at t and what changed since the previous call (a first call
    // names all it covers). Only the figure's box moves while the bubble stays put (it is
    // a finished image); while it springs in or shrinks away, the whole footprint changes.
    // Meant to be called once per frame shown, in the scene's own points like `disegna`.
    Copertura copertura(const QSizeF& area, double t);

    // The state the sequence has reached.
    Fase fase() const { return fase_; }
    bool boccaAperta() const { return boccaAperta_; }
    bool fumettoVisibile() const { return fumettoVisibile_; }
    double avanzamento(double t) const { return avanzamento_.valore(t); }
    FlagFigura flag() const;
    bool avviata() const { return avviata_; }
    bool finita() const { return finita_; }
    // Whether the bubble has been shown for its whole time: the reading time, or as long as the
    // voice spoke. From then on the notification counts as seen, even if the scene is replaced.
    bool letta() const { return letta_; }
    // Mouth cycles run while the voice was speaking.
    int cicliVoce() const { return cicliVoce_; }
    // The time the bubble stays after talking when not reading aloud: min(2.5 + 0.055 n, 9).
    double tempoDiLettura() const { return lettura_; }
    bool grafica3D() const { return grafica3D_; }
    bool leggiAVoce() const { return leggiAVoce_; }
    const QString& personaggio() const { return personaggio_; }
    const Fumetto& fumetto() const;
    // The flat figure as it would be drawn at time t (its pose, for checks).
    PosaDino posaPiatta(double t) const;

    static constexpr int massimoCicliVoce = 120;
    // The voice is given up (the scene goes on as without voice) when it has not started
    // this long after the text was handed to it, or when it still speaks this long past
    // the time the bubble would stay without voice.
    static constexpr double attesaInizioVoce = 1.5;
    static constexpr double oltreLaLettura = 3.0;

private:
    void attendi(double secondi, void (DinoScene::*poi)());
    void impostaBocca(bool aperta, const Curva& curva);
    // Tells the 3D figure of the flags that changed since it was last told, at the step's time.
    void avvisaFigura();

    void entra();
    void guarda();
    void parla();
    void mostraFumetto();
    void cicloVoce();
    void riapriVoce();
    void cicloTesto();
    void riapriTesto();
    void nascondiFumetto();
    void esce();
    void fine();

    void disegnaOmbra3D(QPainter& p, const QRectF& scatola);

    const QString titolo_;
    const QString testo_;
    const QString personaggio_;
    const bool grafica3D_;
    const bool leggiAVoce_;
    const std::function<void()> alFine_;
    std::optional<QString> parlato_;

    std::unique_ptr<PianificatoreQt> pianificatoreProprio_;
    Pianificatore* pianificatore_;
    Orologio orologio_;
    Voce* voce_;
    Scrittore registro_;
    std::unique_ptr<FiguraScena> figura3D_;
    QImage icona_;
    mutable std::unique_ptr<Fumetto> fumetto_;
    double lettura_;

    Fase fase_ = Fase::fuori;
    bool boccaAperta_ = false;
    bool fumettoVisibile_ = false;
    ValoreAnimato avanzamento_{0};
    ValoreAnimato bocca_{0};        // the scene's own mouth animation (the smile follows it)
    ValoreAnimato boccaFigura_{0};  // the flat mouth's squash, 0.15 s at every change
    ValoreAnimato sguardo_{0};      // the flat pupils, 0.2 s at every change
    ValoreAnimato mostraFumetto_{0};
    double passo_ = 0;                   // the moment the running step was booked for
    FlagFigura avvisati_;                // the flags the 3D figure was last told of
    double ultimoFotogrammaFigura_ = 0;  // the time of the 3D figure's latest frame
    int cicli_ = 0;
    int cicliVoce_ = 0;
    double inizioVoce_ = 0;  // the moment the text was handed to the voice
    bool avviata_ = false;
    bool finita_ = false;
    bool letta_ = false;

    std::vector<QImage> ombra3D_;  // per device pixel ratio, newest last

    // The frame last reported by copertura().
    QRectF copertaPrima_;
    QRectF figuraPrima_;
    QPointF posizionePrima_;
    double scalaFumettoPrima_ = -1;
    double opacitaFumettoPrima_ = -1;

    // Last: destroyed first, so no step can run into a half-destroyed scene.
    std::unique_ptr<Appuntamento> prossimo_;
};

}  // namespace ciarlino
