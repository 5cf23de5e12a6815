#include "presentation/dino_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "comune/gui/strisce.h"

namespace ciarlino {

namespace T = Tavolozza;

QPainterPath Triangle::percorso(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.center().x(), r.top());
    p.lineTo(r.bottomRight());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

QPainterPath Coda::percorso() {
    QPainterPath p;
    p.moveTo(138, 72);
    p.quadTo(170, 78, 176, 46);
    p.quadTo(160, 98, 138, 112);
    p.closeSubpath();
    return p;
}

QPainterPath Sorriso::percorso() {
    QPainterPath p;
    p.moveTo(15, 62);
    p.quadTo(30, 74, 48, 66);
    return p;
}

namespace {

QRectF centrato(QPointF c, double w, double h) { return {c.x() - w / 2, c.y() - h / 2, w, h}; }

QPainterPath ellisse(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

QPainterPath arrotondato(const QRectF& r, double raggio) {
    QPainterPath p;
    p.addRoundedRect(r, raggio, raggio);
    return p;
}

QPainterPath capsula(const QRectF& r) {
    const double raggio = std::min(r.width(), r.height()) / 2;
    return arrotondato(r, raggio);
}

// Rotation by `gradi` (clockwise on screen) about `perno`.
QTransform rotazione(QPointF perno, double gradi) {
    QTransform t;
    t.translate(perno.x(), perno.y());
    t.rotate(gradi);
    t.translate(-perno.x(), -perno.y());
    return t;
}

// A green body part: the shape filled with the vertical gradient across its box, its outline
// on top. Outlines are stroked once, here, and kept as filled areas: every frame only fills.
struct Sagoma {
    QPainterPath forma;
    QBrush riempimento;
    QPainterPath tratto;
};

QPainterPath contornoDi(const QPainterPath& forma, double larghezza, Qt::PenCapStyle estremi,
                        Qt::PenJoinStyle giunti) {
    QPainterPathStroker s;
    s.setWidth(larghezza);
    s.setCapStyle(estremi);
    s.setJoinStyle(giunti);
    // With SvgMiterJoin a miter longer than 10 line widths (from the inner to the outer corner)
    // is bevelled, not cut short: the tail's sharp tip ends blunt instead of in a thin needle.
    // Qt counts this limit in half widths from the join point, which is the same ratio.
    s.setMiterLimit(10);
    return s.createStroke(forma);
}

Sagoma sagoma(const QPainterPath& forma, const QRectF& scatola) {
    QLinearGradient g(0, scatola.top(), 0, scatola.bottom());
    g.setColorAt(0, T::verdeChiaro);
    g.setColorAt(1, T::verdeMedio);
    return {forma, QBrush(g), contornoDi(forma, 2.5, Qt::FlatCap, Qt::SvgMiterJoin)};
}

void dipingi(QPainter& p, const Sagoma& s) {
    p.fillPath(s.forma, s.riempimento);
    p.fillPath(s.tratto, T::contorno);
}

struct Spina {
    QPainterPath forma;
    QPainterPath tratto;
};

Spina spina(const QRectF& r) {
    const QPainterPath forma = Triangle::percorso(r);
    return {forma, contornoDi(forma, 1.5, Qt::FlatCap, Qt::RoundJoin)};
}

void dipingi(QPainter& p, const Spina& s) {
    p.fillPath(s.forma, T::arancio);
    p.fillPath(s.tratto, T::arancioScuro);
}

// Every shape of the figure in canvas coordinates, unrotated: made once per process.
struct Forme {
    QPainterPath ombra;
    Sagoma coda;
    // Leg unit, at the origin of its box's top centre; placed and rotated per frame.
    Sagoma zampa;
    Sagoma piede;
    Spina spineCorpo[5];
    Sagoma corpo;
    QPainterPath pancia;
    QPainterPath strisce;
    QRectF braccioScatola;
    Sagoma braccio;
    Spina spineTesta[3];
    Sagoma testa;
    QPainterPath guancia;
    QPainterPath narice;
    QPainterPath sorriso;
    // Mouth, in its own box.
    QRectF boccaScatola;
    QPainterPath boccaForma;
    QPainterPath boccaTratto;
    QPainterPath lingua;
    // Eye.
    QPainterPath bulbo;
    QPainterPath bulboTratto;

    Forme() {
        ombra = ellisse(centrato(QPointF(98, 146), 120, 10));
        coda = sagoma(Coda::percorso(), QRectF(0, 0, DinoView::larghezza, DinoView::altezza));
        const QRectF z(-12, 0, 24, 36);
        zampa = sagoma(arrotondato(z, 10), z);
        const QRectF pd(-18 - 6, 36 - 3, 36, 13);
        piede = sagoma(capsula(pd), pd);
        for (int i = 0; i < 5; ++i) {
            spineCorpo[i] = spina(centrato(QPointF(66 + 17 * i, 36 + 4 * std::abs(i - 2)), 15, 17));
        }
        const QRectF c = centrato(QPointF(100, 84), 114, 84);
        corpo = sagoma(ellisse(c), c);
        pancia = ellisse(centrato(QPointF(92, 98), 66, 50));
        for (int i = 0; i < 3; ++i)
            strisce.addPath(capsula(centrato(QPointF(92, 90 + 8 * i), 44, 3)));
        braccioScatola = centrato(QPointF(64, 98), 13, 24);
        braccio = sagoma(capsula(braccioScatola), braccioScatola);
        const QPointF centri[3] = {QPointF(46, 17), QPointF(61, 16), QPointF(76, 17)};
        for (int i = 0; i < 3; ++i) spineTesta[i] = spina(centrato(centri[i], 12, 13));
        const QRectF t = centrato(QPointF(50, 50), 92, 64);
        testa = sagoma(arrotondato(t, 30), t);
        guancia = ellisse(centrato(QPointF(74, 60), 15, 15));
        narice = ellisse(centrato(QPointF(12, 42), 5, 4));
        sorriso = contornoDi(Sorriso::percorso(), 2.5, Qt::RoundCap, Qt::SvgMiterJoin);
        boccaScatola = centrato(QPointF(36, 64), 38, 26);
        boccaForma = arrotondato(boccaScatola, 12);
        boccaTratto = contornoDi(boccaForma, 2, Qt::SquareCap, Qt::BevelJoin);
        lingua =
            ellisse(QRectF(boccaScatola.center().x() - 12, boccaScatola.bottom() - 14 + 6, 24, 14));
        bulbo = ellisse(centrato(QPointF(54, 38), 25, 25));
        bulboTratto = contornoDi(bulbo, 2, Qt::SquareCap, Qt::BevelJoin);
    }
};

const Forme& forme() {
    static const Forme f;
    return f;
}

void corpo(QPainter& p) {
    const Forme& f = forme();
    for (const Spina& s : f.spineCorpo) dipingi(p, s);
    dipingi(p, f.corpo);
    p.fillPath(f.pancia, T::pancia);
    QColor striscia = T::panciaScura;
    striscia.setAlphaF(0.7f);
    p.fillPath(f.strisce, striscia);
}

void testa(QPainter& p) {
    const Forme& f = forme();
    for (const Spina& s : f.spineTesta) dipingi(p, s);
    dipingi(p, f.testa);
    QColor guancia = T::rosa;
    guancia.setAlphaF(0.45f);
    p.fillPath(f.guancia, guancia);
    p.fillPath(f.narice, T::contorno);
}

// The body and the head only ever move with the bob, so at a given device scale they are drawn
// once into device-pixel images and then copied. The figure's origin is snapped to whole device
// pixels first, so a copied part lands on exactly the pixel grid it was drawn on and lines up
// with the parts still drawn as shapes.
struct Strato {
    QImage diritto;
    QImage specchiato;
    QRect area;  // device pixels, relative to the canvas origin (unmirrored)
};

struct Strati {
    double scala = 0;
    Strato corpo;
    Strato testa;
};

Strato prepara(double scala, void (*disegno)(QPainter&)) {
    QRectF limiti;
    {
        // The parts' bounds, outlines included, in canvas coordinates.
        QPainterPath tutto;
        const Forme& f = forme();
        if (disegno == &corpo) {
            for (const Spina& s : f.spineCorpo) tutto.addPath(s.tratto);
            tutto.addPath(f.corpo.tratto);
        } else {
            for (const Spina& s : f.spineTesta) tutto.addPath(s.tratto);
            tutto.addPath(f.testa.tratto);
        }
        limiti = tutto.boundingRect().adjusted(-2, -2, 2, 2);
    }
    Strato s;
    s.area = QRect(QPoint(static_cast<int>(std::floor(limiti.left() * scala)),
                          static_cast<int>(std::floor(limiti.top() * scala))),
                   QPoint(static_cast<int>(std::ceil(limiti.right() * scala)) - 1,
                          static_cast<int>(std::ceil(limiti.bottom() * scala)) - 1));
    s.diritto = QImage(s.area.size(), QImage::Format_ARGB32_Premultiplied);
    s.diritto.fill(Qt::transparent);
    {
        QPainter p(&s.diritto);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-s.area.left(), -s.area.top());
        p.scale(scala, scala);
        disegno(p);
    }
    s.specchiato = s.diritto.mirrored(true, false);
    return s;
}

const Strati& stratiPer(double scala) {
    // Painting happens on the UI thread only; a few scales at most (flat figure, 3D stand-in,
    // one or two device pixel ratios).
    static std::vector<Strati> tenuti;
    for (const Strati& s : tenuti) {
        if (std::abs(s.scala - scala) < 1e-9) return s;
    }
    if (tenuti.size() >= 6) tenuti.erase(tenuti.begin());
    Strati nuovi;
    nuovi.scala = scala;
    nuovi.corpo = prepara(scala, &corpo);
    nuovi.testa = prepara(scala, &testa);
    tenuti.push_back(std::move(nuovi));
    return tenuti.back();
}

// Draws a kept part at the painter's (snapped) canvas origin, in device pixels.
void copia(QPainter& p, const Strato& s) {
    const QTransform d = p.deviceTransform();
    const QPointF o = d.map(QPointF(0, 0));
    const int ox = static_cast<int>(std::lround(o.x()));
    const int oy = static_cast<int>(std::lround(o.y()));
    const bool specchiato = d.m11() < 0;
    const QPoint dove = specchiato ? QPoint(ox - s.area.left() - s.area.width(), oy + s.area.top())
                                   : QPoint(ox + s.area.left(), oy + s.area.top());
    Strisce::copiaAPixelInteri(p, dove, specchiato ? s.specchiato : s.diritto);
}

// One step of the figure's drawing: a single fill, or one copy of a kept part, under the
// painter state the step sets up itself. A frame is the figure's steps, back to front.
using Passo = std::function<void(QPainter&)>;

// The parts, back to front.
enum Parte {
    ombra,
    coda,
    gambaDietro,
    corpoParte,
    braccio,
    gambaDavanti,
    testaParte,
    sorriso,
    bocca,
    occhio,
    numeroParti
};

// What a part's pixels depend on besides the device scale: its own values from the pose.
struct Chiave {
    std::array<double, 5> valori{};
    bool operator==(const Chiave& o) const { return valori == o.valori; }
};

Chiave chiave(Parte parte, const PosaDino& posa) {
    Chiave k;
    auto& v = k.valori;
    switch (parte) {
        case coda:
            v[0] = posa.coda;
            break;
        case gambaDietro:
            v[0] = posa.gambaDietro;
            break;
        case braccio:
            v[0] = posa.braccio;
            break;
        case gambaDavanti:
            v[0] = posa.gambaDavanti;
            break;
        case sorriso:
            v[0] = posa.sorrisoOpacita > 0 ? posa.sorrisoOpacita : 0;
            break;
        case bocca:
            if (posa.boccaOpacita > 0) v = {posa.boccaScala, posa.boccaOpacita};
            break;
        case occhio:
            v = {posa.occhiChiusi ? 1.0 : 0.0, posa.pupilla.x(), posa.pupilla.y(),
                 posa.riflesso.x(), posa.riflesso.y()};
            break;
        default:
            break;
    }
    return k;
}

// ---- Fills kept off Qt's thread pool ----
//
// The raster engine hands a fill of about a hundred spans or more to its thread pool; an
// antialiased shape makes one span for every run of equal coverage in a row, so the moving
// parts' fills (tail, legs, arm, mouth, eye) cross that line, and waking the pool costs more
// than the fill. Filled in a few bands of rows, each band's fill stays below it and the pixels
// are the same (each comes from its own coverage). Every band costs a rasterisation of the
// whole shape, so a shape that would need more bands than `bandeMassime` is filled at once.

constexpr int spanPerBanda = 80;
constexpr int bandeMassime = 4;

// How many spans filling `forma` makes under a scale of (sx, sy) device pixels per point: the
// runs of equal coverage in each row of the shape filled alone, at the scale rounded to a
// twentieth (an estimate that needs no more). Counted once per shape and scale; the shapes
// are the figure's own, which live as long as the process. UI thread only.
int spanDi(const QPainterPath& forma, double sx, double sy) {
    const int qx = static_cast<int>(std::lround(sx * 20)),
              qy = static_cast<int>(std::lround(sy * 20));
    static std::map<std::tuple<const QPainterPath*, int, int>, int> conti;
    const auto chiave = std::make_tuple(&forma, qx, qy);
    if (const auto c = conti.find(chiave); c != conti.end()) return c->second;
    const QTransform scala = QTransform::fromScale(std::max(qx, 1) / 20.0, std::max(qy, 1) / 20.0);
    const QRect area =
        scala.mapRect(forma.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage copertura(area.size(), QImage::Format_ARGB32_Premultiplied);
    copertura.fill(Qt::transparent);
    {
        QPainter p(&copertura);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.left(), -area.top());
        p.setTransform(scala, true);
        p.fillPath(forma, Qt::black);
    }
    int span = 0;
    for (int y = 0; y < copertura.height(); ++y) {
        const auto* riga = reinterpret_cast<const quint32*>(copertura.constScanLine(y));
        for (int x = 0; x < copertura.width(); ++x)
            if (riga[x] && (x == 0 || riga[x] != riga[x - 1])) ++span;
    }
    if (conti.size() >= 1024) conti.clear();
    conti.emplace(chiave, span);
    return span;
}

// Calls `disegno` (fills only) in as few bands as keep each fill small; `forma` is the shape
// whose spans its fills make (the clip's shape, for a fill inside it).
void aBande(QPainter& p, const QPainterPath& forma, const std::function<void(QPainter&)>& disegno) {
    const QTransform d = p.deviceTransform();
    const double sx = std::hypot(d.m11(), d.m12()), sy = std::hypot(d.m21(), d.m22());
    const int bande = (spanDi(forma, sx, sy) + spanPerBanda - 1) / spanPerBanda;
    if (bande <= 1 || bande > bandeMassime) {
        disegno(p);
        return;
    }
    const QRect area = d.mapRect(forma.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    Strisce::disegnaAStrisce(p, area, (area.height() + bande - 1) / bande, disegno);
}

// Fills `forma` with `pennello` under the painter's state, in bands where that helps.
void riempi(QPainter& p, const QPainterPath& forma, const QBrush& pennello) {
    aBande(p, forma, [&](QPainter& q) { q.fillPath(forma, pennello); });
}

// Appends a green body part's two steps (fill, then outline) under the transform `dove`
// (applied on top of the painter's).
void passiSagoma(std::vector<Passo>& passi, const Sagoma& s, const QTransform& dove) {
    passi.push_back([&s, dove](QPainter& p) {
        p.save();
        p.setTransform(dove, true);
        riempi(p, s.forma, s.riempimento);
        p.restore();
    });
    passi.push_back([&s, dove](QPainter& p) {
        p.save();
        p.setTransform(dove, true);
        riempi(p, s.tratto, T::contorno);
        p.restore();
    });
}

// The leg unit centred at (x, 122): leg on top, the foot below it shifted 6 left and 3 up;
// rotated about the middle of the unit's top edge.
void passiGamba(std::vector<Passo>& passi, double x, double angolo) {
    const Forme& f = forme();
    for (const Sagoma* s : {&f.zampa, &f.piede}) {
        for (bool tratto : {false, true}) {
            passi.push_back([s, tratto, x, angolo](QPainter& p) {
                p.save();
                p.translate(x, 122 - 49.0 / 2);
                p.rotate(angolo);
                if (tratto)
                    riempi(p, s->tratto, T::contorno);
                else
                    riempi(p, s->forma, s->riempimento);
                p.restore();
            });
        }
    }
}

// The mouth: inside its rounded rectangle the interior, the tongue and the upper teeth, then
// its outline; squashed about its centre and faded.
void passiBocca(std::vector<Passo>& passi, const PosaDino& posa) {
    if (posa.boccaOpacita <= 0) return;
    const Forme& f = forme();
    const QRectF& scatola = f.boccaScatola;
    const double scala = posa.boccaScala, opacita = posa.boccaOpacita;
    auto passo = [&](bool ritaglia, auto&& disegna) {
        passi.push_back([&f, &scatola, scala, opacita, ritaglia, disegna](QPainter& p) {
            p.save();
            p.setOpacity(p.opacity() * opacita);
            p.translate(scatola.center().x(), scatola.center().y());
            p.scale(1, scala);
            p.translate(-scatola.center().x(), -scatola.center().y());
            if (ritaglia) p.setClipPath(f.boccaForma, Qt::IntersectClip);
            disegna(p);
            p.restore();
        });
    };
    // The interior fills the clip: its spans are the clip's.
    passo(true, [&f, &scatola](QPainter& p) {
        aBande(p, f.boccaForma, [&](QPainter& q) { q.fillRect(scatola, T::internoBocca); });
    });
    passo(true, [&f](QPainter& p) { riempi(p, f.lingua, T::lingua); });
    passo(true, [&scatola](QPainter& p) {
        p.fillRect(QRectF(scatola.left(), scatola.top(), scatola.width(), 5), Qt::white);
    });
    passo(false, [&f](QPainter& p) { riempi(p, f.boccaTratto, T::contorno); });
}

// The eye: white, outline, pupil and highlight; squashed to a tenth while blinking.
void passiOcchio(std::vector<Passo>& passi, const PosaDino& posa) {
    const Forme& f = forme();
    const QPointF c(54, 38);
    const bool chiuso = posa.occhiChiusi;
    // The white and its outline are the figure's own shapes, filled in bands where that
    // helps; pupil and highlight are small.
    auto passo = [&](QPainterPath forma, const QPainterPath* propria, QColor colore) {
        passi.push_back([forma = std::move(forma), propria, colore, c, chiuso](QPainter& p) {
            p.save();
            if (chiuso) {
                p.translate(c.x(), c.y());
                p.scale(1, 0.1);
                p.translate(-c.x(), -c.y());
            }
            if (propria)
                riempi(p, *propria, colore);
            else
                p.fillPath(forma, colore);
            p.restore();
        });
    };
    passo({}, &f.bulbo, Qt::white);
    passo({}, &f.bulboTratto, T::contorno);
    passo(ellisse(centrato(c + posa.pupilla, 13, 13)), nullptr, T::pupilla);
    passo(ellisse(centrato(c + posa.riflesso, 4.5, 4.5)), nullptr, Qt::white);
}

// The steps of one part, at the painter's (snapped) canvas origin; `strati` are the kept body
// and head, or none to draw them as shapes.
void passiParte(std::vector<Passo>& passi, Parte parte, const PosaDino& posa,
                const Strati* strati) {
    const Forme& f = forme();
    switch (parte) {
        case ombra:
            passi.push_back(
                [&f](QPainter& p) { p.fillPath(f.ombra, QColor(0, 0, 0, qRound(0.14 * 255))); });
            break;
        case coda:
            // its gradient spans the whole canvas
            passiSagoma(passi, f.coda,
                        rotazione(QPointF(0.77 * DinoView::larghezza, 0.61 * DinoView::altezza),
                                  posa.coda));
            break;
        case gambaDietro:
            passiGamba(passi, 122, posa.gambaDietro);
            break;
        case corpoParte:
            // spikes behind it, the body, the belly and its stripes
            if (strati)
                passi.push_back([strati](QPainter& p) { copia(p, strati->corpo); });
            else
                passi.push_back([](QPainter& p) { corpo(p); });
            break;
        case braccio:
            // rotated about the top of its box
            passiSagoma(passi, f.braccio,
                        rotazione(QPointF(f.braccioScatola.center().x(), f.braccioScatola.top()),
                                  posa.braccio));
            break;
        case gambaDavanti:
            passiGamba(passi, 90, posa.gambaDavanti);
            break;
        case testaParte:
            if (strati)
                passi.push_back([strati](QPainter& p) { copia(p, strati->testa); });
            else
                passi.push_back([](QPainter& p) { testa(p); });
            break;
        case sorriso:
            if (posa.sorrisoOpacita > 0) {
                const double opacita = posa.sorrisoOpacita;
                passi.push_back([&f, opacita](QPainter& p) {
                    p.save();
                    p.setOpacity(p.opacity() * opacita);
                    riempi(p, f.sorriso, T::contorno);
                    p.restore();
                });
            }
            break;
        case bocca:
            passiBocca(passi, posa);
            break;
        case occhio:
            passiOcchio(passi, posa);
            break;
        case numeroParti:
            break;
    }
}

// ---- Runs of parts kept as images ----
//
// Most parts stay the same for many frames at a time (standing, only the tail moves; walking,
// body, head and face stay), and the figure's origin sits on whole device pixels, so a run of
// parts that did not change since the previous frame is copied from an image drawn once at
// the same device scale. Copying must give exactly the pixels the steps give over whatever
// lies below, and a copied image is composited once where the steps composite one after the
// other. The two agree at every pixel where one step is opaque (nothing below shows through
// it) or only one step leaves any colour; at the few pixels where several steps blend
// translucently over what lies below (where antialiased edges cross), the image holds the
// first step's colour and further images the others', copied in order. Each copy is then one
// source-over of a step's own colour, as the step itself does.

struct Gruppo {
    std::vector<double> firma;  // the device scale, the run and its parts' keys
    QPoint origine;             // where the canvas origin lies in the images, device pixels
    QImage immagine;
    struct Resto {
        QPoint dove;  // the image's top-left relative to `immagine`'s
        QImage immagine;
    };
    std::vector<Resto> resti;
};

// The alpha of a premultiplied ARGB pixel.
inline int alfa(quint32 c) { return static_cast<int>(c >> 24); }

QRect areaNonVuota(const QImage& img) {
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* r = reinterpret_cast<const quint32*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!r[x]) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

Gruppo costruisci(std::vector<double> firma, double m11, double m22,
                  const std::vector<Passo>& passi) {
    Gruppo g;
    g.firma = std::move(firma);
    // Room for the canvas and 8 points around it (the ground shadow reaches below it), with
    // the canvas origin on whole pixels, as it is on screen.
    const double k = std::abs(m22);
    const int bordo = static_cast<int>(std::ceil(8 * k)) + 2;
    const QSize lato(static_cast<int>(std::ceil((DinoView::larghezza + 16) * k)) + 4,
                     static_cast<int>(std::ceil((DinoView::altezza + 16) * k)) + 4);
    const QPoint origine(
        m11 < 0 ? static_cast<int>(std::ceil((DinoView::larghezza + 8) * k)) + 2 : bordo, bordo);
    const QTransform base(m11, 0, 0, m22, origine.x(), origine.y());
    auto vuota = [&] {
        QImage img(lato, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        return img;
    };
    auto disegnaIn = [&](QImage& img, auto&& cosa) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(base);
        cosa(p);
    };

    QImage insieme = vuota();
    disegnaIn(insieme, [&](QPainter& p) {
        for (const Passo& s : passi) s(p);
    });
    // The pixels where several steps blend translucently: no step is opaque there and more
    // than one leaves colour. Each step is drawn alone, one at a time, into the same scratch
    // image: a first pass finds those pixels, a second hands out their colours, the first
    // step's to the image, the others' to further images, in order.
    const int w = lato.width();
    const std::size_t pixel = static_cast<std::size_t>(w) * static_cast<std::size_t>(lato.height());
    std::vector<quint8> colorati(pixel, 0), opachi(pixel, 0);
    QImage lavoro = vuota();
    auto ogniPixel = [&](const Passo& s, auto&& cosa) {
        lavoro.fill(Qt::transparent);
        disegnaIn(lavoro, s);
        for (int y = 0; y < lato.height(); ++y) {
            const auto* riga = reinterpret_cast<const quint32*>(lavoro.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (riga[x]) cosa(x, y, static_cast<std::size_t>(y) * w + x, riga[x]);
            }
        }
    };
    for (const Passo& s : passi) {
        ogniPixel(s, [&](int, int, std::size_t q, quint32 c) {
            if (colorati[q] < 255) ++colorati[q];
            if (alfa(c) == 255) opachi[q] = 1;
        });
    }
    bool misti = false;
    for (std::size_t q = 0; q < pixel && !misti; ++q) misti = !opachi[q] && colorati[q] > 1;
    std::vector<QImage> resti;
    if (misti) {
        std::vector<quint8> dati(pixel, 0);
        for (const Passo& s : passi) {
            ogniPixel(s, [&](int x, int y, std::size_t q, quint32 c) {
                if (opachi[q] || colorati[q] < 2) return;
                const int j = dati[q]++;
                if (j == 0) {
                    reinterpret_cast<quint32*>(insieme.scanLine(y))[x] = c;
                    return;
                }
                while (static_cast<int>(resti.size()) < j) resti.push_back(vuota());
                reinterpret_cast<quint32*>(resti[j - 1].scanLine(y))[x] = c;
            });
        }
    }

    const QRect area = areaNonVuota(insieme);
    g.origine = origine - area.topLeft();
    g.immagine = area.isEmpty() ? QImage() : insieme.copy(area);
    for (const QImage& r : resti) {
        const QRect a = areaNonVuota(r);
        g.resti.push_back({a.topLeft() - area.topLeft(), r.copy(a)});
    }
    return g;
}

// Whole device pixels of the painter's canvas origin, and the ratio its device is drawn at.
QPoint origineDispositivo(const QPainter& p) {
    const QPointF o = p.deviceTransform().map(QPointF(0, 0));
    return {static_cast<int>(std::lround(o.x())), static_cast<int>(std::lround(o.y()))};
}

long copieGruppi = 0;

void copiaGruppo(QPainter& p, const Gruppo& g) {
    if (g.immagine.isNull()) return;
    const QPoint dove = origineDispositivo(p) - g.origine;
    Strisce::copiaAPixelInteri(p, dove, g.immagine);
    for (const Gruppo::Resto& r : g.resti) Strisce::copiaAPixelInteri(p, dove + r.dove, r.immagine);
    ++copieGruppi;
}

// What the previous frame showed (at which device scale, with which keys), and the runs kept.
// What the previous frame drawn at one device scale showed: its parts' keys, and which parts
// counted as unchanged. A window without compositor draws every frame twice (its shape at
// ratio 1, then itself), so each scale remembers its own previous frame, and the same frame
// drawn again is no evidence that the moving parts stand still.
struct Ricordo {
    double m11 = 0, m22 = 0;
    std::array<Chiave, numeroParti> chiavi;
    std::array<bool, numeroParti> fermi{};
};

struct Memoria {
    std::vector<Ricordo> ricordi;  // a few device scales, least recently used first
    std::vector<Gruppo> gruppi;    // least recently used first
    long fatti = 0;
};

Memoria& memoria() {
    static Memoria m;
    return m;
}

// Enough runs for a whole scene, so that the next one makes none: walking in and out
// (mirrored), standing while looking, talking with the mouth open or closed, blinking.
constexpr std::size_t gruppiTenuti = 16;

const Gruppo& gruppo(Memoria& m, std::vector<double> firma, double m11, double m22,
                     const std::vector<Passo>& passi) {
    for (std::size_t i = 0; i < m.gruppi.size(); ++i) {
        if (m.gruppi[i].firma != firma) continue;
        std::rotate(m.gruppi.begin() + static_cast<std::ptrdiff_t>(i),
                    m.gruppi.begin() + static_cast<std::ptrdiff_t>(i) + 1, m.gruppi.end());
        return m.gruppi.back();
    }
    if (m.gruppi.size() >= gruppiTenuti) m.gruppi.erase(m.gruppi.begin());
    m.gruppi.push_back(costruisci(std::move(firma), m11, m22, passi));
    ++m.fatti;
    return m.gruppi.back();
}

// The previous frame at this scale (made empty, and most recent, if there is none).
Ricordo& ricordo(Memoria& m, double m11, double m22, bool& nuovo) {
    for (std::size_t i = 0; i < m.ricordi.size(); ++i) {
        if (m.ricordi[i].m11 != m11 || m.ricordi[i].m22 != m22) continue;
        std::rotate(m.ricordi.begin() + static_cast<std::ptrdiff_t>(i),
                    m.ricordi.begin() + static_cast<std::ptrdiff_t>(i) + 1, m.ricordi.end());
        nuovo = false;
        return m.ricordi.back();
    }
    if (m.ricordi.size() >= 4) m.ricordi.erase(m.ricordi.begin());
    m.ricordi.push_back({m11, m22, {}, {}});
    nuovo = true;
    return m.ricordi.back();
}

DinoView::Tenuta tenuta = DinoView::Tenuta::tutto;

}  // namespace

PosaDino DinoView::posa(double t) const {
    PosaDino posa;
    const double b = camminando_ ? 20 * std::sin(15 * t) : 0;
    posa.gambaDietro = b;
    posa.gambaDavanti = -b;
    posa.braccio = 20 + 0.6 * -b;
    posa.sobbalzo = camminando_ ? -5 * std::abs(std::sin(15 * t)) : -1.5 * std::sin(2 * t);
    posa.coda = camminando_ ? 5 * std::sin(15 * t) : 5 * std::sin(3 * t);
    posa.occhiChiusi = std::fmod(std::fmod(t, 3.6) + 3.6, 3.6) < 0.12;
    const double m = std::clamp(bocca_, 0.0, 1.0);
    posa.boccaScala = 0.05 + 0.95 * m;
    posa.boccaOpacita = m;
    posa.sorrisoOpacita = std::clamp(sorriso_, 0.0, 1.0);
    const double g = guarda_;
    posa.pupilla = QPointF(-1 - 3 * g, 3 * g);
    posa.riflesso = posa.pupilla + QPointF(-2, -2);
    return posa;
}

void DinoView::impostaTenuta(Tenuta quanto) { tenuta = quanto; }

long DinoView::copieDaImmagini() { return copieGruppi; }

long DinoView::immaginiFatte() { return memoria().fatti; }

void DinoView::disegna(QPainter& p, double t) const { disegnaPosa(p, posa(t)); }

void DinoView::disegnaPosa(QPainter& p, const PosaDino& posa) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, posa.sobbalzo);

    // Under a plain scale (mirrored or not), snap the canvas origin to whole device pixels and
    // copy the kept body and head; under any other transform draw every shape.
    const Strati* strati = nullptr;
    const QTransform d = p.deviceTransform();
    if (d.type() <= QTransform::TxScale && d.m22() > 0 &&
        std::abs(std::abs(d.m11()) - d.m22()) < 1e-9 && tenuta != Tenuta::forme) {
        const QPointF o = d.map(QPointF(0, 0));
        p.translate((std::round(o.x()) - o.x()) / d.m11(), (std::round(o.y()) - o.y()) / d.m22());
        strati = &stratiPer(d.m22());
    }

    std::vector<Passo> passi;
    passi.reserve(32);
    // Runs of parts that have not changed since the previous frame are copied from kept
    // images; that needs the origin on whole pixels and nothing the copies would not repeat
    // (the painter's own opacity, another way of compositing).
    if (!strati || tenuta != Tenuta::tutto || p.opacity() != 1 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver) {
        for (int i = 0; i < numeroParti; ++i) passiParte(passi, Parte(i), posa, strati);
        for (const Passo& s : passi) s(p);
        p.restore();
        return;
    }

    Memoria& m = memoria();
    const QTransform snap = p.deviceTransform();
    bool nuovo = false;
    Ricordo& r = ricordo(m, snap.m11(), snap.m22(), nuovo);
    std::array<Chiave, numeroParti> chiavi;
    for (int i = 0; i < numeroParti; ++i) chiavi[i] = chiave(Parte(i), posa);
    const bool ancora = !nuovo && chiavi == r.chiavi;
    std::array<bool, numeroParti> fermi{};
    for (int i = 0; i < numeroParti; ++i)
        fermi[i] = ancora ? r.fermi[i] : !nuovo && chiavi[i] == r.chiavi[i];
    int i = 0;
    while (i < numeroParti) {
        int fine = i;
        while (fine < numeroParti && fermi[fine]) ++fine;
        passi.clear();
        if (fine == i) {
            // Changed since the previous frame: drawn.
            passiParte(passi, Parte(i), posa, strati);
            for (const Passo& s : passi) s(p);
            ++i;
            continue;
        }
        std::vector<double> firma = {snap.m11(), snap.m22(), double(i), double(fine)};
        for (int j = i; j < fine; ++j) {
            passiParte(passi, Parte(j), posa, strati);
            firma.insert(firma.end(), chiavi[j].valori.begin(), chiavi[j].valori.end());
        }
        copiaGruppo(p, gruppo(m, std::move(firma), snap.m11(), snap.m22(), passi));
        i = fine;
    }
    r.chiavi = chiavi;
    r.fermi = fermi;
    p.restore();
}

}  // namespace ciarlino
