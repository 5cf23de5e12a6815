// ciarlino-anteprima: plays one scene in virtual time and writes what it shows, without a
// screen: PNG frames at chosen times or at a frame rate, one animated PNG of the whole scene,
// or a contact sheet of its frames.

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apng.h"
#include "presentation/dino_scene.h"
#include "presentation/pianificatore.h"
#include "presentation/voce.h"

using namespace ciarlino;

namespace {

// A voice that speaks for a set time of the scene's clock (so a preview can show the talking
// with reading aloud on, without a speech service).
class VoceSimulata final : public MotoreVoce {
public:
    VoceSimulata(Orologio orologio, double durata)
        : orologio_(std::move(orologio)), durata_(durata) {}
    void ferma() override { fine_ = 0; }
    void parla(const QString&, const QStringList&, double) override {
        fine_ = orologio_() + durata_;
    }
    bool staParlando() const override { return orologio_() < fine_; }

private:
    Orologio orologio_;
    double durata_;
    double fine_ = 0;
};

// The start of the virtual clock: a fixed moment, so every run draws the same frames.
constexpr double inizio = 1767225600.0;  // 1 January 2026, 00:00 UTC

void errore(const QString& messaggio) {
    std::fprintf(stderr, "ciarlino-anteprima: %s\n", qPrintable(messaggio));
}

}  // namespace

int main(int argc, char** argv) {
    // The flat figure needs no display: draw offscreen unless there is one or the user chose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ciarlino-anteprima"));

    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral(
        "Disegna una scena di Ciarlino senza schermo: fotogrammi PNG, un PNG animato o un "
        "foglio di provini."));
    opzioni.addHelpOption();
    const QCommandLineOption titolo(QStringLiteral("titolo"), "Titolo della notifica.", "testo",
                                    QStringLiteral("Messaggi"));
    const QCommandLineOption testo(QStringLiteral("testo"), "Testo della notifica.", "testo",
                                   QStringLiteral("Ciao! Ci vediamo alle otto al solito posto?"));
    const QCommandLineOption personaggio(QStringLiteral("personaggio"), "Personaggio (3D).", "nome",
                                         QStringLiteral("dino"));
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
    const QCommandLineOption cartella(QStringLiteral("cartella"), "Cartella dei fotogrammi PNG.",
                                      "dir");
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
    opzioni.addOptions({titolo, testo, personaggio, due, larghezza, altezza, scala, tempi, fps,
                        cartella, animazione, foglio, colonne, sfondo, parla});
    opzioni.process(app);

    const double W = opzioni.value(larghezza).toDouble();
    const double H = opzioni.value(altezza).toDouble();
    const double dpr = opzioni.value(scala).toDouble();
    const int frequenza = opzioni.value(fps).toInt();
    if (!(W >= 1 && H >= 1 && dpr > 0 && dpr <= 8 && frequenza > 0 && frequenza <= 240)) {
        errore(QStringLiteral("valori non validi per --larghezza, --altezza, --scala o --fps"));
        return 2;
    }
    QColor colore;
    if (opzioni.isSet(sfondo)) {
        colore = QColor::fromString(opzioni.value(sfondo));
        if (!colore.isValid()) {
            errore(QStringLiteral("colore non valido: ") + opzioni.value(sfondo));
            return 2;
        }
    }
    std::vector<double> istanti;
    if (opzioni.isSet(tempi)) {
        for (const QString& s : opzioni.value(tempi).split(',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double t = s.trimmed().toDouble(&ok);
            if (!ok || t < 0) {
                errore(QStringLiteral("istante non valido: ") + s);
                return 2;
            }
            istanti.push_back(t);
        }
        std::sort(istanti.begin(), istanti.end());
    }
    const bool conVoce = opzioni.isSet(parla);

    // One run of the scene in virtual time; `fotogramma` is called at each wanted instant.
    auto recita = [&](const std::vector<double>& quando, auto&& fotogramma) {
        PianificatoreVirtuale tempo(inizio);
        Voce voce(std::make_unique<VoceSimulata>(tempo.orologio(),
                                                 conVoce ? opzioni.value(parla).toDouble() : 0));
        AmbienteScena ambiente;
        ambiente.pianificatore = &tempo;
        ambiente.orologio = tempo.orologio();
        ambiente.voce = &voce;
        bool finita = false;
        DinoScene scena(
            opzioni.value(titolo), opzioni.value(testo), opzioni.value(personaggio),
            !opzioni.isSet(due), conVoce, [&finita] { finita = true; }, ambiente);
        scena.avvia();
        for (double t : quando) {
            tempo.avanzaFinoA(inizio + t);
            QImage img(QSize(qRound(W * dpr), qRound(H * dpr)),
                       QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(colore.isValid() ? colore : QColor(Qt::transparent));
            {
                QPainter p(&img);
                scena.disegna(p, QSizeF(W, H), inizio + t);
            }
            fotogramma(t, img);
        }
        tempo.eseguiTutto();
        return tempo.adesso() - inizio;
    };

    // The whole scene's length: a first run with no frames.
    const double durata = recita({}, [](double, const QImage&) {});
    std::vector<double> cadenza;
    for (int i = 0; i / double(frequenza) <= durata + 1e-9; ++i)
        cadenza.push_back(i / double(frequenza));
    std::printf("durata della scena: %.2f s\n", durata);

    bool fatto = false;
    if (opzioni.isSet(cartella) || opzioni.isSet(tempi)) {
        const QString dir = opzioni.isSet(cartella) ? opzioni.value(cartella) : QStringLiteral(".");
        if (!QDir().mkpath(dir)) {
            errore(QStringLiteral("cartella non creata: ") + dir);
            return 1;
        }
        bool ok = true;
        recita(istanti.empty() ? cadenza : istanti, [&](double t, const QImage& img) {
            const QString nome = QDir(dir).filePath(
                QStringLiteral("scena-%1.png").arg(qRound(t * 1000), 6, 10, QLatin1Char('0')));
            if (!img.save(nome))
                ok = false;
            else
                std::printf("%s\n", qPrintable(nome));
        });
        if (!ok) {
            errore(QStringLiteral("fotogrammi non scritti in ") + dir);
            return 1;
        }
        fatto = true;
    }
    if (opzioni.isSet(animazione)) {
        std::vector<QImage> fotogrammi;
        recita(cadenza, [&](double, const QImage& img) { fotogrammi.push_back(img); });
        if (!anteprima::scriviApng(opzioni.value(animazione), fotogrammi, frequenza)) {
            errore(QStringLiteral("PNG animato non scritto: ") + opzioni.value(animazione));
            return 1;
        }
        std::printf("%s (%zu fotogrammi)\n", qPrintable(opzioni.value(animazione)),
                    fotogrammi.size());
        fatto = true;
    }
    if (opzioni.isSet(foglio)) {
        const int c = std::max(1, opzioni.value(colonne).toInt());
        const int n = static_cast<int>(cadenza.size());
        const int righe = (n + c - 1) / c;
        const double etichetta = 18, spazio = 6;
        const QSizeF cella(W + spazio, H + etichetta + spazio);
        QImage sheet(QSize(qRound((c * cella.width() + spazio) * dpr),
                           qRound((righe * cella.height() + spazio) * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(dpr);
        sheet.fill(QColor(250, 250, 250));
        QPainter p(&sheet);
        QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        f.setPixelSize(12);
        p.setFont(f);
        int i = 0;
        recita(cadenza, [&](double t, const QImage& img) {
            const QPointF o(spazio + (i % c) * cella.width(), spazio + (i / c) * cella.height());
            p.drawImage(o, img);
            p.setPen(QColor(170, 170, 170));
            p.drawRect(QRectF(o, QSizeF(W, H)).adjusted(-0.5, -0.5, 0.5, 0.5));
            p.setPen(QColor(60, 60, 60));
            p.drawText(QRectF(o.x(), o.y() + H, W, etichetta), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("t = %1 s").arg(t, 0, 'f', 1));
            ++i;
        });
        p.end();
        if (!sheet.save(opzioni.value(foglio))) {
            errore(QStringLiteral("foglio non scritto: ") + opzioni.value(foglio));
            return 1;
        }
        std::printf("%s (%d fotogrammi)\n", qPrintable(opzioni.value(foglio)), n);
        fatto = true;
    }
    if (!fatto) {
        errore(
            QStringLiteral("niente da scrivere: usa --tempi, --cartella, --animazione o --foglio"));
        return 2;
    }
    return 0;
}
