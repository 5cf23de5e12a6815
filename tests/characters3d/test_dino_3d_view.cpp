/*
 * Follows flag changes from the view through its coordinator to the character, and then checks the
 * frames that the view paints. A recording character shows which calls arrive, in what order and
 * at what scene time. The procedural dinosaur is used where real motion matters: its pose must
 * depend on the changes and their times, however many frames were drawn. Painted frames are
 * compared with a reference image rendered from the same scene, which has to be made after the
 * view has moved that scene to the frame's time. The last test counts warnings through a temporary
 * Qt message handler.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "characters3d/dino_semplice.h"
#include "characters3d/vista/dino_3d_view.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// A character that writes down each call, with the scene time its actions had reached.
class DinoRegistra final : public DinoAnimabile {
public:
    // The camera hangs under the scene's root, so the double offers a complete, if empty, scene to
    // whoever draws it.
    DinoRegistra() : scena_(Scena::crea()), camera_(Nodo::crea()) {
        scena_->radice()->aggiungiFiglio(camera_);
    }
    std::shared_ptr<Scena> scena() const override { return scena_; }
    std::shared_ptr<Nodo> camera() const override { return camera_; }
    void impostaCamminando(bool v) override { scrivi("camminando", v); }
    void impostaBoccaAperta(bool v) override { scrivi("boccaAperta", v); }
    void impostaGuarda(bool v) override { scrivi("guarda", v); }
    void impostaUscita(bool v) override { scrivi("uscita", v); }

    QStringList chiamate;
    std::vector<double> tempi;

private:
    void scrivi(const char* nome, bool v) {
        // The flag is written as a digit, giving entries such as "guarda:1" and "guarda:0".
        chiamate << QStringLiteral("%1:%2").arg(nome).arg(v);
        // Entry i here belongs to entry i of chiamate; -1 marks a call made before the scene was
        // ever advanced.
        tempi.push_back(scena_->radice()->tempo().value_or(-1));
    }
    std::shared_ptr<Scena> scena_;
    std::shared_ptr<Nodo> camera_;
};

struct CasoCoordinator {
    const char* nome;
    std::vector<FlagFigura> aggiornamenti;
    QStringList attese;
};

class CoordinatorChiamate : public ::testing::TestWithParam<CasoCoordinator> {};

TEST_P(CoordinatorChiamate, aggiornamenti_chiamateInOrdineUnaPerCambio) {
    const auto& c = GetParam();
    auto dino = std::make_shared<DinoRegistra>();
    Coordinator coordinator(dino);
    // All updates go to one coordinator, which compares each with the flags before it. The
    // starting flags are all false, so a first update with nothing set makes no call.
    for (const auto& f : c.aggiornamenti) coordinator.aggiorna(f);
    EXPECT_EQ(dino->chiamate, c.attese);
}

FlagFigura flag(bool camminando, bool bocca, bool guarda, bool uscita) {
    FlagFigura f;
    f.camminando = camminando;
    f.boccaAperta = bocca;
    f.guarda = guarda;
    f.uscita = uscita;
    return f;
}

// Within one update the order is camminando, boccaAperta, guarda, uscita. In the last step of
// intera_scena the flags go from (0,0,1,0) to (1,0,0,1): three differ, so the calls are
// camminando:1, guarda:0 and uscita:1, while the unchanged mouth is skipped.
INSTANTIATE_TEST_SUITE_P(
    Tabella, CoordinatorChiamate,
    ::testing::Values(
        CasoCoordinator{"tutto_falso", {flag(0, 0, 0, 0)}, {}},
        CasoCoordinator{"cammina_e_guarda", {flag(1, 0, 1, 0)}, {"camminando:1", "guarda:1"}},
        CasoCoordinator{"tutti_in_ordine_fisso",
                        {flag(1, 1, 1, 1)},
                        {"camminando:1", "boccaAperta:1", "guarda:1", "uscita:1"}},
        CasoCoordinator{"invariato_nessuna_chiamata",
                        {flag(1, 0, 0, 0), flag(1, 0, 0, 0), flag(1, 0, 0, 0)},
                        {"camminando:1"}},
        CasoCoordinator{"bocca_vero_falso_vero",
                        {flag(0, 1, 1, 0), flag(0, 0, 1, 0), flag(0, 1, 1, 0)},
                        {"boccaAperta:1", "guarda:1", "boccaAperta:0", "boccaAperta:1"}},
        CasoCoordinator{"intera_scena",
                        {flag(1, 0, 0, 0), flag(0, 0, 1, 0), flag(0, 1, 1, 0), flag(0, 0, 1, 0),
                         flag(1, 0, 0, 1)},
                        {"camminando:1", "camminando:0", "guarda:1", "boccaAperta:1",
                         "boccaAperta:0", "camminando:1", "guarda:0", "uscita:1"}}),
    ciarlino::test::NomeDelCaso{});

TEST(Dino3DView, caricatoreSenzaPersonaggio_dinoProcedurale) {
    int chieste = 0;
    QString nomeChiesto;
    CaricaPersonaggio vuoto = [&](const QString& nome) -> std::shared_ptr<DinoAnimabile> {
        ++chieste;
        nomeChiesto = nome;
        return nullptr;
    };
    // The name reaches the loader untouched, even when empty or shaped like a path; the view does
    // not filter it and falls back only on the null result.
    for (const QString& nome : {QString(), QStringLiteral("dino"), QStringLiteral("xyz/../a")}) {
        Dino3DView vista(nome, vuoto);
        EXPECT_NE(std::dynamic_pointer_cast<DinoSemplice>(vista.coordinator().dino()), nullptr);
        EXPECT_EQ(nomeChiesto, nome);
    }
    // One request per view: a failed load is not tried a second time.
    EXPECT_EQ(chieste, 3);
    // An empty loader is accepted too and leads to the same fallback.
    Dino3DView senza(QStringLiteral("gatto"), CaricaPersonaggio{});
    EXPECT_NE(std::dynamic_pointer_cast<DinoSemplice>(senza.coordinator().dino()), nullptr);
}

TEST(Dino3DView, caricatoreConPersonaggio_usaQuello) {
    auto registra = std::make_shared<DinoRegistra>();
    Dino3DView vista(
        QStringLiteral("gatto"), [&](const QString&) { return registra; });
    EXPECT_EQ(vista.coordinator().dino(), registra);
}

TEST(Dino3DView, cambia_avanzaLeAzioniPrimaDiChiamare) {
    auto registra = std::make_shared<DinoRegistra>();
    Dino3DView vista(
        QStringLiteral("dino"), [&](const QString&) { return registra; });
    vista.cambia(Segnale::camminando, true, 0.0);
    vista.cambia(Segnale::camminando, false, 1.0);
    vista.cambia(Segnale::guarda, true, 1.0);
    vista.cambia(Segnale::boccaAperta, true, 1.45);
    EXPECT_EQ(registra->chiamate,
              QStringList({"camminando:1", "camminando:0", "guarda:1", "boccaAperta:1"}));
    // Each call must see the scene already at the time of its change: the mouth opens at 1.45, not
    // at the 1.0 of the change before. Two changes at the same time are allowed, and the first
    // call finds 0.0 rather than -1.
    EXPECT_EQ(registra->tempi, std::vector<double>({0.0, 1.0, 1.0, 1.45}));
}

// Draws a tiny frame at t: what matters here is how the character's actions move.
void fotogramma(Dino3DView& vista, double t) {
    QImage immagine(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&immagine);
    vista.disegna(p, QRectF(0, 0, 4, 4), t);
}

struct Posa {
    QVector3D corpo, coda, gamba, testa, ganascia, root;
};

Posa posa(const Dino3DView& vista) {
    // Works only for a view played by the procedural dinosaur; for another character the cast
    // gives null, which the next line would dereference.
    auto d = std::dynamic_pointer_cast<DinoSemplice>(vista.coordinator().dino());
    return {d->corpo()->posizione,    d->coda()->angoliEulero,     d->gambe()[0]->angoliEulero,
            d->testa()->angoliEulero, d->ganascia()->angoliEulero, d->root()->angoliEulero};
}

void vicini(QVector3D a, QVector3D b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-4);
    EXPECT_NEAR(a.y(), b.y(), 1e-4);
    EXPECT_NEAR(a.z(), b.z(), 1e-4);
}

TEST(Dino3DView, fotogramma_dipendeDaiCambiENonDaiFotogrammiPrecedenti) {
    Dino3DView fitta(QStringLiteral("dino"), {});
    Dino3DView rada(QStringLiteral("dino"), {});
    const std::vector<std::tuple<double, Segnale, bool>> cambi{
        {0.0, Segnale::camminando, true},   {1.0, Segnale::camminando, false},
        {1.0, Segnale::guarda, true},       {1.45, Segnale::boccaAperta, true},
        {2.0, Segnale::boccaAperta, false}, {4.0, Segnale::camminando, true},
        {4.0, Segnale::guarda, false},      {4.0, Segnale::uscita, true}};
    double t = 0;
    for (auto [quando, quale, valore] : cambi) {
        // t is not reset between changes, so the frames stay on one grid of 1/60 s. For a second
        // change at the same time the loop has nothing left to draw, and both changes fall between
        // the same two frames.
        for (; t < quando; t += 1.0 / 60) fotogramma(fitta, t);
        fitta.cambia(quale, valore, quando);
        rada.cambia(quale, valore, quando);
    }
    for (; t < 4.9; t += 1.0 / 60) fotogramma(fitta, t);
    // The steps of 1/60 do not land exactly on 4.9, so both views get a last frame at the very
    // same time.
    fotogramma(fitta, 4.9);
    fotogramma(rada, 4.9);
    const Posa a = posa(fitta), b = posa(rada);
    vicini(a.corpo, b.corpo);
    vicini(a.coda, b.coda);
    vicini(a.gamba, b.gamba);
    vicini(a.testa, b.testa);
    vicini(a.ganascia, b.ganascia);
    vicini(a.root, b.root);
    // The exit began at 4.0 and has long finished its turn, so the poses compared above are not
    // just two figures that never moved.
    EXPECT_NEAR(b.root.y(), DinoSemplice::angoloUscita, 1e-6);
}

struct CasoStrisce {
    const char* nome;
    double rapporto;  // the device pixel ratio
};

// Lets GoogleTest print the case by its name instead of the raw bytes of the struct.
void PrintTo(const CasoStrisce& c, std::ostream* os) { *os << c.nome; }

class FiguraAStrisce : public ::testing::TestWithParam<CasoStrisce> {};

// The figure is drawn in bands of rows; what it shows is its image drawn into the box at once,
// at every position the box takes while walking in past the image's right edge (where only
// the part that shows is rasterised) and on, under the overlay's clip.
TEST_P(FiguraAStrisce, stessiPixelDellImmagineDisegnataInUnaVolta) {
    const double r = GetParam().rapporto;
    Dino3DView vista(QStringLiteral("dino"), {});
    vista.cambia(Segnale::camminando, true, 0);
    // The fractional height makes rounding matter: at ratio 1.5 the box is 247.5 by 168.3 device
    // pixels, which line up with an image of 248 by 168.
    const QSizeF box(165, 112.2);
    auto fondo = [&] {
        // The size is in device pixels, 800 by 300 at ratio 2, while the painter keeps working in
        // units of 400 by 150.
        QImage img((QSizeF(400, 150) * r).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(r);
        img.fill(QColor(40, 90, 160, 200));
        return img;
    };
    int bande = 0;
    for (int n = 0; n < 50; ++n) {
        const double t = n / 60.0;
        // The box starts with its right edge at 495, 95 past the image, and moves left by 3.17 a
        // frame. It sticks out up to n = 29 (403.07) and is wholly inside from n = 30 (399.9), so
        // both situations are covered, mostly at fractional positions.
        const QRectF scatola(QPointF(330 - 3.17 * n, 10), box);
        const QRect clip = scatola.adjusted(-6, -8, 6, 8).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage aStrisce = fondo();
        {
            QPainter p(&aStrisce);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setClipRect(clip);
            vista.disegna(p, scatola, t);
        }
        const auto& dino = vista.coordinator().dino();
        Rasterizzatore rasterizzatore;
        const QSize pixel(int(std::lround(box.width() * r)), int(std::lround(box.height() * r)));
        // Must come after the view has drawn, since that moved the shared scene to t; the
        // reference then shows the same pose, rendered whole.
        const QImage immagine = rasterizzatore.disegna(*dino->scena(), *dino->camera(), pixel, r);
        QImage inUnaVolta = fondo();
        {
            QPainter p(&inUnaVolta);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setClipRect(clip);
            p.drawImage(scatola, immagine);
        }
        ASSERT_EQ(aStrisce, inUnaVolta) << "frame " << n;
        bande = int(std::ceil(box.height() * r / Dino3DView::righePerStriscia));
    }
    // Guards the test itself: with few bands there would be hardly any seams to compare. At ratio
    // 1 the 112.2 rows give more than 3 bands only if a band has at most 37 rows.
    EXPECT_GT(bande, 3);
}

// Within one frame's time slot the image is drawn again when more of the box comes to show
// than was rasterised: the box half past the edge of a narrow image, then in a wide one.
TEST(Dino3DView, parteVisibile_piuGrandeNelloStessoFotogramma) {
    Dino3DView vista(QStringLiteral("dino"), {});
    const QRectF scatola(100, 5, 165, 112);
    auto dipinta = [&](int larghezza) {
        QImage img(larghezza, 130, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        vista.disegna(p, scatola, 0.5);
        return img;
    };
    // The narrow image comes first because it shows only 80 of the box's 165 units, from 100 to
    // 180. The wide one shows the box up to its edge at 265, so the first raster cannot serve it.
    const QImage stretta = dipinta(180);
    const QImage larga = dipinta(300);
    // Both paintings use t = 0.5, so the second raster is due to the larger visible part and not
    // to a new frame.
    EXPECT_EQ(vista.immaginiDisegnate(), 2);
    const auto& dino = vista.coordinator().dino();
    const QImage immagine = Rasterizzatore().disegna(*dino->scena(), *dino->camera(), {165, 112});
    QImage attesa(300, 130, QImage::Format_ARGB32_Premultiplied);
    attesa.fill(Qt::transparent);
    QPainter(&attesa).drawImage(scatola, immagine);
    EXPECT_EQ(larga, attesa);
    // The partly rasterised figure must equal the same columns of the full one, with no shift or
    // rescaling.
    EXPECT_EQ(stretta, attesa.copy(0, 0, 180, 130));
}

INSTANTIATE_TEST_SUITE_P(Rapporti, FiguraAStrisce,
                         ::testing::Values(CasoStrisce{"rapporto_1", 1},
                                           CasoStrisce{"rapporto_1_5", 1.5},
                                           CasoStrisce{"rapporto_2", 2}),
                         test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino

namespace ciarlino {
namespace {

// The counter and the earlier handler are globals because Qt takes a plain function pointer, which
// cannot capture anything.
int avvisi3D = 0;
QtMessageHandler precedente = nullptr;

void contaAvvisi(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo) {
    // The category pointer is tested before it is turned into a QByteArray and compared by
    // content; messages of other kinds or categories are not counted.
    if (tipo == QtWarningMsg && contesto.category &&
        QByteArray(contesto.category) == "ciarlino.characters3d")
        ++avvisi3D;
    // Messages are passed on, so counting does not hide them from the usual output.
    if (precedente) precedente(tipo, contesto, testo);
}

// The program's maker gives a 3D figure for every name, with no display and nothing to warn
// about: a name that does not load is played by the procedural dinosaur.
TEST(CreaFigura3D, ogniNome_unaFiguraSenzaAvvisi) {
    precedente = qInstallMessageHandler(contaAvvisi);
    const CreaFigura crea = creaFigura3D({});
    auto prima = crea(QStringLiteral("dino"));
    auto seconda = crea(QStringLiteral("xyz/../a"));
    // Put back before the expectations, so that a failing check cannot leave the counting handler
    // installed for later tests.
    qInstallMessageHandler(precedente);
    EXPECT_NE(prima, nullptr);
    EXPECT_NE(seconda, nullptr);
    EXPECT_EQ(avvisi3D, 0);
}

}  // namespace
}  // namespace ciarlino
