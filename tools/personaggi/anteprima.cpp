// anteprima-personaggi: draws the characters written by genera-personaggi, without a GPU, in
// the poses the rig gives them (rest, the two ends of a step, looking, talking, eyes shut,
// leaving), framed and lit roughly as the program frames and lights them, on a light and a
// dark background. One sheet per character and one of all of them at their real size.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStringList>
#include <QTextStream>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "tavolozza.h"

namespace {

struct V {
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V norm(V a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

// An affine map: a 3×3 matrix (row-major) and a translation.
struct A {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    V t;
    V lin(V v) const {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    V per(V v) const { return lin(v) + t; }
};
A operator*(const A& a, const A& b) {
    A r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i * 3 + j] =
                a.m[i * 3] * b.m[j] + a.m[i * 3 + 1] * b.m[3 + j] + a.m[i * 3 + 2] * b.m[6 + j];
        }
    }
    r.t = a.per(b.t);
    return r;
}
A trasla(V t) {
    A a;
    a.t = t;
    return a;
}
A scala(V s) {
    A a;
    a.m = {s.x, 0, 0, 0, s.y, 0, 0, 0, s.z};
    return a;
}
A rx(double v) {
    A a;
    a.m = {1, 0, 0, 0, std::cos(v), -std::sin(v), 0, std::sin(v), std::cos(v)};
    return a;
}
A ry(double v) {
    A a;
    a.m = {std::cos(v), 0, std::sin(v), 0, 1, 0, -std::sin(v), 0, std::cos(v)};
    return a;
}
A rz(double v) {
    A a;
    a.m = {std::cos(v), -std::sin(v), 0, std::sin(v), std::cos(v), 0, 0, 0, 1};
    return a;
}
// Euler angles: roll about z first, then yaw about y, then pitch about x.
A eulero(V e) { return rx(e.x) * ry(e.y) * rz(e.z); }
// A node turned and scaled about its pivot, standing where its pivot is.
A nodo(V perno, V e, V s = {1, 1, 1}) {
    return trasla(perno) * eulero(e) * scala(s) * trasla(perno * -1);
}

// The normal matrix: the inverse transpose of the linear part.
std::array<double, 9> normali(const A& a) {
    const auto& m = a.m;
    const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
                 c02 = m[3] * m[7] - m[4] * m[6];
    const double c10 = m[2] * m[7] - m[1] * m[8], c11 = m[0] * m[8] - m[2] * m[6],
                 c12 = m[1] * m[6] - m[0] * m[7];
    const double c20 = m[1] * m[5] - m[2] * m[4], c21 = m[2] * m[3] - m[0] * m[5],
                 c22 = m[0] * m[4] - m[1] * m[3];
    return {c00, c01, c02, c10, c11, c12, c20, c21, c22};  // cofactors = det · inverse transpose
}

struct Triangolo {
    std::array<V, 3> p, n;
    const personaggi::Colore* c;
};

struct Parte {
    QString file, ruolo, gruppo;
    int fase = 0;
    bool haPerno = false;
    V perno;
    std::vector<Triangolo> triangoli;
};

struct Figura {
    QString nome;
    V testaPerno, min, max;
    std::vector<Parte> parti;
};

V leggiTerna(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return {a.size() > 0 ? a[0].toDouble() : 0, a.size() > 1 ? a[1].toDouble() : 0,
            a.size() > 2 ? a[2].toDouble() : 0};
}

bool leggiObj(const QString& percorso, std::vector<Triangolo>& out) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    std::vector<V> vs, ns;
    const personaggi::Colore* c = nullptr;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString riga = in.readLine();
        const QStringList w = riga.split(' ', Qt::SkipEmptyParts);
        if (w.isEmpty()) continue;
        if (w[0] == "v" && w.size() >= 4) {
            vs.push_back({w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
        } else if (w[0] == "vn" && w.size() >= 4) {
            ns.push_back({w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
        } else if (w[0] == "usemtl" && w.size() >= 2) {
            c = personaggi::colore(w[1].toStdString());
        } else if (w[0] == "f" && w.size() >= 4) {
            Triangolo t;
            t.c = c;
            for (int i = 0; i < 3; ++i) {
                const QStringList idx = w[i + 1].split('/');
                t.p[i] = vs.at(idx[0].toInt() - 1);
                t.n[i] = idx.size() >= 3 ? ns.at(idx[2].toInt() - 1) : V{0, 1, 0};
            }
            out.push_back(t);
        }
    }
    return true;
}

bool leggiFigura(const QString& cartella, const QString& nome, Figura& fig) {
    QFile f(cartella + "/" + nome + "/" + nome + ".json");
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    fig.nome = nome;
    fig.testaPerno = leggiTerna(o["testaPerno"]);
    fig.min = leggiTerna(o["min"]);
    fig.max = leggiTerna(o["max"]);
    for (const QJsonValue& v : o["parti"].toArray()) {
        const QJsonObject po = v.toObject();
        Parte p;
        p.file = po["file"].toString();
        p.ruolo = po["ruolo"].toString();
        p.gruppo = po["gruppo"].toString();
        p.fase = po["fase"].toInt();
        p.haPerno = po.contains("perno");
        p.perno = leggiTerna(po["perno"]);
        if (!leggiObj(cartella + "/" + nome + "/" + p.file + ".obj", p.triangoli)) {
            std::fprintf(stderr, "parte mancante: %s\n", qPrintable(p.file));
        }
        fig.parti.push_back(std::move(p));
    }
    return true;
}

struct Posa {
    const char* nome;
    double direzione = 0.45;
    double sobbalzo = 0;
    double gamba = 0;     // angle of the legs of phase 0; the others the opposite
    double braccio = 0;   // angle of the arms of phase 0
    double orecchio = 0;  // flop of the ears of phase 0
    double coda = 0;
    double mascella = 0;
    bool boccaAperta = false;
    double occhiY = 1;
    V testa;
    V occhiGiro;
};

const std::vector<Posa>& pose() {
    static const std::vector<Posa> p = {
        {"riposo"},
        {"passo", 0.45, 0.14, -0.6, -0.35, 0.22, 0.25},
        {"passo", 0.45, 0.07, 0.6, 0.35, -0.22, -0.25},
        {"guarda", 0.57, 0.02, 0, 0, 0.05, 0.3, 0, false, 1, {0, 0.55, 0.06}, {0, 0.2, 0}},
        {"parla", 0.57, 0.04, 0, 0, -0.05, -0.3, 0.55, true, 1, {0, 0.55, 0.06}, {0, 0.2, 0}},
        {"ammicca", 0.57, 0.0, 0, 0, 0, 0, 0, false, 0.08, {0, 0.55, 0.06}, {0, 0.2, 0}},
        {"esce", 2.691592653589793, 0.14, 0.6, 0.35, 0.22, 0.25},
    };
    return p;
}

double lineare(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double srgb(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Draws one pose into an image of w × h pixels over the background.
QImage disegna(const Figura& fig, const Posa& posa, int w, int h, QColor sfondo) {
    const int ss = 2;
    const int W = w * ss, H = h * ss;
    std::vector<double> zbuf(static_cast<std::size_t>(W * H),
                             -std::numeric_limits<double>::infinity());
    std::vector<V> col(static_cast<std::size_t>(W * H),
                       V{sfondo.redF(), sfondo.greenF(), sfondo.blueF()});

    const double altezza = std::max(fig.max.y - fig.min.y, 0.5);
    const double s = altezza * 0.5 * 1.08;
    const double aspetto = double(w) / h;
    const double cy = (fig.min.y + fig.max.y) / 2;

    const A radice = ry(posa.direzione) * trasla({-(fig.min.x + fig.max.x) / 2, 0, 0}) *
                     trasla({0, posa.sobbalzo, 0});
    const A testa = nodo(fig.testaPerno, posa.testa);

    const V luceChiave = norm(eulero({-0.7, -0.5, 0}).lin({0, 0, -1}) * -1);
    const V colChiave{0.9, 0.9 * 0.97, 0.9 * 0.92};
    const V puntoRiempi{5, 3, 9}, colRiempi{0.38, 0.38, 0.38};
    const V puntoDietro{-5, 5, -5}, colDietro{0.32 * 0.75, 0.32 * 0.85, 0.32};

    for (const Parte& p : fig.parti) {
        V e{}, sc{1, 1, 1};
        const double segno = p.fase == 0 ? 1 : -1;
        if (p.ruolo == "gamba") e = {0, 0, posa.gamba * segno};
        if (p.ruolo == "braccio") e = {0, 0, posa.braccio * segno};
        if (p.ruolo == "orecchio") e = {posa.orecchio * segno, 0, 0};
        if (p.ruolo == "coda") e = {0, posa.coda, 0};
        if (p.ruolo == "mascella") e = {0, 0, posa.mascella};
        if (p.ruolo == "bocca" && !posa.boccaAperta) sc = {1, 0.15, 1};
        if (p.ruolo == "occhio") {
            e = posa.occhiGiro;
            sc = {1, posa.occhiY, 1};
        }
        const A locale = p.haPerno ? nodo(p.perno, e, sc) : eulero(e) * scala(sc);
        const A mondo = p.gruppo == "testa" ? radice * testa * locale : radice * locale;
        const auto nm = normali(mondo);
        A nmA;
        nmA.m = nm;
        for (const Triangolo& t : p.triangoli) {
            std::array<V, 3> q, n, sp;
            for (int i = 0; i < 3; ++i) {
                q[i] = mondo.per(t.p[i]);
                n[i] = norm(nmA.lin(t.n[i]));
                sp[i] = {(q[i].x / (s * aspetto) * 0.5 + 0.5) * W,
                         (0.5 - (q[i].y - cy) / s * 0.5) * H, q[i].z};
            }
            const double area = (sp[1].x - sp[0].x) * (sp[2].y - sp[0].y) -
                                (sp[2].x - sp[0].x) * (sp[1].y - sp[0].y);
            if (area == 0) continue;
            const int x0 = std::max(0, int(std::floor(std::min({sp[0].x, sp[1].x, sp[2].x}))));
            const int x1 = std::min(W - 1, int(std::ceil(std::max({sp[0].x, sp[1].x, sp[2].x}))));
            const int y0 = std::max(0, int(std::floor(std::min({sp[0].y, sp[1].y, sp[2].y}))));
            const int y1 = std::min(H - 1, int(std::ceil(std::max({sp[0].y, sp[1].y, sp[2].y}))));
            const personaggi::Colore* c = t.c;
            const V kd = c ? V{lineare(c->r), lineare(c->g), lineare(c->b)} : V{1, 0, 1};
            const double ks = c ? c->speculare : 0.5;
            const double esp = c ? std::max(1.0, c->lucentezza * 128) : 32;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const double b0 =
                        ((sp[1].x - px) * (sp[2].y - py) - (sp[2].x - px) * (sp[1].y - py)) / area;
                    const double b1 =
                        ((sp[2].x - px) * (sp[0].y - py) - (sp[0].x - px) * (sp[2].y - py)) / area;
                    const double b2 = 1 - b0 - b1;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    const double z = b0 * sp[0].z + b1 * sp[1].z + b2 * sp[2].z;
                    const std::size_t k = std::size_t(y) * W + x;
                    if (z <= zbuf[k]) continue;
                    zbuf[k] = z;
                    const V N = norm(n[0] * b0 + n[1] * b1 + n[2] * b2);
                    const V P = q[0] * b0 + q[1] * b1 + q[2] * b2;
                    const V vista{0, 0, 1};
                    V luce = kd * 0.56;
                    auto aggiungi = [&](V L, V I) {
                        const double nl = dot(N, L);
                        if (nl <= 0) return;
                        const V Hh = norm(L + vista);
                        const double sp = ks * std::pow(std::max(0.0, dot(N, Hh)), esp);
                        luce = luce + V{kd.x * I.x * nl + sp * I.x, kd.y * I.y * nl + sp * I.y,
                                        kd.z * I.z * nl + sp * I.z};
                    };
                    aggiungi(luceChiave, colChiave);
                    aggiungi(norm(puntoRiempi - P), colRiempi);
                    aggiungi(norm(puntoDietro - P), colDietro);
                    col[k] = {srgb(luce.x), srgb(luce.y), srgb(luce.z)};
                }
            }
        }
    }
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            V somma;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i)
                    somma = somma + col[std::size_t(y * ss + j) * W + x * ss + i];
            }
            somma = somma * (1.0 / (ss * ss));
            img.setPixelColor(x, y,
                              QColor::fromRgbF(float(somma.x), float(somma.y), float(somma.z)));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arg = app.arguments();
    if (arg.size() < 3) {
        std::fprintf(stderr,
                     "uso: anteprima-personaggi CARTELLA_PERSONAGGI CARTELLA_USCITA [NOME...]\n");
        return 2;
    }
    const QString sorgente = arg[1], uscita = arg[2];
    QStringList nomi = arg.mid(3);
    if (nomi.isEmpty()) {
        nomi = {"dino", "gatto", "cane", "astronauta", "robot", "pinguino", "fantasmino", "panda"};
    }
    QDir().mkpath(uscita);
    const QColor chiaro("#eef0f3"), scuro("#23252b");
    const int w = 165, h = 112;
    std::vector<Figura> figure;
    for (const QString& nome : nomi) {
        Figura fig;
        if (!leggiFigura(sorgente, nome, fig)) {
            std::fprintf(stderr, "%s: non trovato\n", qPrintable(nome));
            continue;
        }
        // One sheet per character at twice the real size.
        const auto& ps = pose();
        QImage foglio(int(ps.size()) * w * 2, 2 * h * 2, QImage::Format_RGB32);
        QPainter pittore(&foglio);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            pittore.drawImage(int(i) * w * 2, 0, disegna(fig, ps[i], w * 2, h * 2, chiaro));
            pittore.drawImage(int(i) * w * 2, h * 2, disegna(fig, ps[i], w * 2, h * 2, scuro));
            pittore.setPen(QColor("#888888"));
            pittore.drawText(int(i) * w * 2 + 6, 14, ps[i].nome);
        }
        pittore.end();
        foglio.save(uscita + "/" + nome + ".png");
        figure.push_back(std::move(fig));
    }
    // All of them at their real size: walking in, looking, talking, leaving.
    const std::array<int, 5> scelte{1, 3, 4, 5, 6};
    QImage tutti(int(scelte.size()) * w * 2, int(figure.size()) * h, QImage::Format_RGB32);
    QPainter pittore(&tutti);
    for (std::size_t f = 0; f < figure.size(); ++f) {
        for (std::size_t i = 0; i < scelte.size(); ++i) {
            const Posa& posa = pose()[std::size_t(scelte[i])];
            pittore.drawImage(int(i) * w * 2, int(f) * h, disegna(figure[f], posa, w, h, chiaro));
            pittore.drawImage(int(i) * w * 2 + w, int(f) * h,
                              disegna(figure[f], posa, w, h, scuro));
        }
    }
    pittore.end();
    tutti.save(uscita + "/tutti.png");
    return 0;
}
