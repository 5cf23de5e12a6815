// ciarlino-anteprima: plays one scene in virtual time and writes what it shows, without a
// screen: PNG frames at chosen times or at a frame rate, one animated PNG of the whole scene,
// or a contact sheet of its frames.

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "characters3d/personaggio_modello.h"
#include "characters3d/vista/dino_3d_view.h"
#include "lavori.h"
#include "recita.h"

using namespace ciarlino::anteprima;

namespace {

// What the command line asks for.
struct Richiesta {
    // The scene itself, shared unchanged by the length run and all the jobs.
    Copione copione;
    // Empty means no chosen times; main then takes frames at the rate fps.
    std::vector<double> istanti;  // --tempi, ascending
    bool fotogrammi = false;      // --tempi or --cartella
    QString cartella;
    int fps = 10;
    QString animazione;  // empty: none
    QString foglio;      // empty: none
    int colonne = 6;
};

// Reads the options; empty (with the message printed) when a value is not valid.
std::optional<Richiesta> leggiOpzioni(const QGuiApplication& app) {
    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral(
        "Disegna una scena di Ciarlino senza schermo: fotogrammi PNG, un PNG animato o un "
        "foglio di provini."));
    opzioni.addHelpOption();
    // The last argument is the default, so value() gives usable text even when the option is
    // absent.
    const QCommandLineOption titolo(QStringLiteral("titolo"), "Titolo della notifica.", "testo",
                                    QStringLiteral("Messaggi"));
    const QCommandLineOption testo(QStringLiteral("testo"), "Testo della notifica.", "testo",
                                   QStringLiteral("Ciao! Ci vediamo alle otto al solito posto?"));
    const QCommandLineOption personaggio(QStringLiteral("personaggio"), "Personaggio (3D).", "nome",
                                         QStringLiteral("dino"));
    // A flag without a value; only its presence counts.
    const QCommandLineOption due(QStringLiteral("2d"), "Dinosauro piatto (grafica 3D spenta).");
    const QCommandLineOption larghezza(QStringLiteral("larghezza"), "Larghezza in punti.", "W",
                                       QStringLiteral("800"));
    const QCommandLineOption altezza(QStringLiteral("altezza"), "Altezza in punti.", "H",
                                     QStringLiteral("200"));
    const QCommandLineOption scala(QStringLiteral("scala"), "Rapporto pixel/punto.", "dpr",
                                   QStringLiteral("1"));
    const QCommandLineOption tempi(QStringLiteral("tempi"),
                                   "Istanti in secondi, separati da virgole.", "t,t,...");
    const QCommandLineOption fps(QStringLiteral("fps"), "Fotogrammi al secondo.", "n",
                                 QStringLiteral("10"));
    const QCommandLineOption cartella(
        QStringLiteral("cartella"),
        "Cartella dei fotogrammi PNG (se assente: una nuova cartella temporanea).", "dir");
    const QCommandLineOption animazione(QStringLiteral("animazione"),
                                        "PNG animato dell'intera scena.", "file");
    const QCommandLineOption foglio(QStringLiteral("foglio"),
                                    "Foglio di provini dell'intera scena.", "file");
    const QCommandLineOption colonne(QStringLiteral("colonne"), "Colonne del foglio.", "n",
                                     QStringLiteral("6"));
    const QCommandLineOption sfondo(
        QStringLiteral("sfondo"), "Colore di sfondo (#rrggbb); trasparente se assente.", "colore");
    const QCommandLineOption parla(QStringLiteral("parla"),
                                   "Legge a voce: una voce simulata parla per tanti secondi.", "s");
    const QCommandLineOption seme(QStringLiteral("seme"),
                                  "Seme delle pause tra un battito di ciglia e l'altro (3D).", "n");
    opzioni.addOptions({titolo, testo, personaggio, due, larghezza, altezza, scala, tempi, fps,
                        cartella, animazione, foglio, colonne, sfondo, parla, seme});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options listed above.
    opzioni.process(app);

    // Text that is not a number converts to 0, which the range check below refuses.
    const double W = opzioni.value(larghezza).toDouble();
    const double H = opzioni.value(altezza).toDouble();
    const double dpr = opzioni.value(scala).toDouble();
    const int frequenza = opzioni.value(fps).toInt();
    // Written as the negation of what is accepted, so that NaN, for which every comparison is
    // false, is refused too.
    if (!(W >= 1 && H >= 1 && dpr > 0 && dpr <= 8 && frequenza > 0 && frequenza <= 240)) {
        errore(QStringLiteral("valori non validi per --larghezza, --altezza, --scala o --fps"));
        return std::nullopt;
    }
    // Stays an invalid QColor without --sfondo, and goes into the scene that way to mean no
    // background.
    QColor colore;
    if (opzioni.isSet(sfondo)) {
        colore = QColor::fromString(opzioni.value(sfondo));
        if (!colore.isValid()) {
            errore(QStringLiteral("colore non valido: ") + opzioni.value(sfondo));
            return std::nullopt;
        }
    }
    std::vector<double> istanti;
    if (opzioni.isSet(tempi)) {
        // Empty parts are skipped, so "1,,2.5" gives two times. A list with nothing but commas
        // gives none.
        for (const QString& s : opzioni.value(tempi).split(',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double t = s.trimmed().toDouble(&ok);
            // The flag is needed because a failed conversion also returns 0, which is a valid
            // time.
            if (!ok || t < 0) {
                errore(QStringLiteral("istante non valido: ") + s);
                return std::nullopt;
            }
            istanti.push_back(t);
        }
        // The times may be typed in any order; repeated ones are kept.
        std::sort(istanti.begin(), istanti.end());
    }

    Richiesta r;
    r.copione.titolo = opzioni.value(titolo);
    r.copione.testo = opzioni.value(testo);
    r.copione.personaggio = opzioni.value(personaggio);
    r.copione.grafica3D = !opzioni.isSet(due);
    if (opzioni.isSet(seme)) {
        // The same blinks on every run: a loaded character draws its pauses from this seed
        // (the procedural dinosaur always draws the same ones).
        const auto n = std::uint32_t(opzioni.value(seme).toUInt());
        // The seed is captured by value because the function is stored in the scene and called
        // after leggiOpzioni has returned.
        r.copione.creaFigura3D = ciarlino::creaFigura3D(
            [n](const QString& nome) -> std::shared_ptr<ciarlino::DinoAnimabile> {
                return ciarlino::PersonaggioModello::crea(
                    nome, ciarlino::CaricatorePersonaggi::condiviso(), n);
            });
    } else {
        // Without --seme the default loader is used, and no seed is passed from here.
        r.copione.creaFigura3D = ciarlino::creaFigura3D(&ciarlino::caricaPersonaggioModello);
    }
    r.copione.larghezza = W;
    r.copione.altezza = H;
    r.copione.scala = dpr;
    r.copione.sfondo = colore;
    r.copione.leggiAVoce = opzioni.isSet(parla);
    // Zero when no voice is asked for, and also when the value is not a number.
    r.copione.durataVoce = r.copione.leggiAVoce ? opzioni.value(parla).toDouble() : 0;
    r.istanti = std::move(istanti);
    // Either option asks for frames. With --cartella alone, or a --tempi list that turned out
    // empty, istanti is empty and the whole scene is written at the frame rate.
    r.fotogrammi = opzioni.isSet(cartella) || opzioni.isSet(tempi);
    // Left empty when the option is absent, which main takes as a request for a temporary folder.
    if (opzioni.isSet(cartella)) r.cartella = opzioni.value(cartella);
    r.fps = frequenza;
    if (opzioni.isSet(animazione)) r.animazione = opzioni.value(animazione);
    if (opzioni.isSet(foglio)) r.foglio = opzioni.value(foglio);
    // Not checked here: scriviFoglio raises anything below 1 to 1, including the 0 that comes from
    // text.
    r.colonne = opzioni.value(colonne).toInt();
    return r;
}

}  // namespace

// Plays the scene once to learn its length, then once more for each output asked for: frames,
// animation, sheet. The exit code is 2 for a command line that cannot be used, 1 when an output
// fails and 0 otherwise. The first failure ends the run, and files already written stay.
int main(int argc, char** argv) {
    // Nothing here needs a display, 3D figures included: draw offscreen unless the user chose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come after the platform is set, since Qt picks it while this object is built, and
    // before any drawing.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ciarlino-anteprima"));

    const std::optional<Richiesta> r = leggiOpzioni(app);
    if (!r) return 2;
    // Checked before the scene is played, so a request with no output ends at once.
    if (!r->fotogrammi && r->animazione.isEmpty() && r->foglio.isEmpty()) {
        errore(
            QStringLiteral("niente da scrivere: usa --tempi, --cartella, --animazione o --foglio"));
        return 2;
    }

    // The whole scene's length: a first run with no frames.
    const double durata = recita(r->copione, {}, [](double, const QImage&) {});
    std::printf("durata della scena: %.2f s\n", durata);

    if (r->fotogrammi) {
        // Frames never land in the current folder unasked: without --cartella they go to a
        // new folder of their own, which is kept and named.
        QString cartella = r->cartella;
        if (cartella.isEmpty()) {
            QTemporaryDir nuova(QDir::tempPath() + QStringLiteral("/ciarlino-anteprima-XXXXXX"));
            if (!nuova.isValid()) {
                errore(QStringLiteral("cartella temporanea non creata"));
                return 1;
            }
            // Without this the folder would be deleted when nuova goes out of scope, before any
            // frame is written.
            nuova.setAutoRemove(false);
            cartella = nuova.path();
        }
        // Chosen times win over the frame rate here, but --fps still governs the animation and the
        // sheet.
        if (!scriviFotogrammi(r->copione, r->istanti.empty() ? cadenza(durata, r->fps) : r->istanti,
                              cartella)) {
            return 1;
        }
        // Printed after success, since a temporary folder's name is not known beforehand.
        std::printf("fotogrammi in: %s\n", qPrintable(QDir::toNativeSeparators(cartella)));
    }
    // An empty path means not requested, and the && then skips the job without counting it as a
    // failure.
    if (!r->animazione.isEmpty() && !scriviAnimazione(r->copione, durata, r->fps, r->animazione)) {
        return 1;
    }
    if (!r->foglio.isEmpty() && !scriviFoglio(r->copione, durata, r->fps, r->colonne, r->foglio)) {
        return 1;
    }
    return 0;
}
