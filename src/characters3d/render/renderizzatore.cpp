#include "characters3d/render/renderizzatore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

#include "characters3d/categoria.h"
#include "characters3d/scena.h"

namespace ciarlino {
namespace {

constexpr int maxLuci = 8;

const char* const sorgenteVertici = R"(
in vec3 posizione;
in vec3 normale;
uniform mat4 mvp;
uniform mat4 mv;
uniform mat3 matriceNormali;
out vec3 vPosizione;
out vec3 vNormale;
void main() {
    vPosizione = (mv * vec4(posizione, 1.0)).xyz;
    vNormale = matriceNormali * normale;
    gl_Position = mvp * vec4(posizione, 1.0);
}
)";

// Everything in view space and linear light; the result is encoded to sRGB. The numbers of
// lights are constants of each compiled variant (NUMERO_DIREZIONALI, NUMERO_OMNI), so the
// loops unroll: a software rasterizer pays dearly for loops and indexing decided per pixel.
const char* const sorgenteFrammenti = R"(
in vec3 vPosizione;
in vec3 vNormale;
uniform vec3 ambiente;
uniform vec3 direzioni[NUMERO_DIREZIONALI + 1];
uniform vec3 coloriDirezionali[NUMERO_DIREZIONALI + 1];
uniform vec3 posizioniOmni[NUMERO_OMNI + 1];
uniform vec3 coloriOmni[NUMERO_OMNI + 1];
uniform vec3 diffuso;
uniform vec3 speculare;
uniform float esponente;
uniform bool ortografica;
out vec4 colore;

vec3 codificaSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main() {
    vec3 n = normalize(vNormale);
    if (!gl_FrontFacing) n = -n;
    vec3 v = ortografica ? vec3(0.0, 0.0, 1.0) : normalize(-vPosizione);
    vec3 luce = ambiente;
    vec3 lucido = vec3(0.0);
    for (int i = 0; i < NUMERO_DIREZIONALI; ++i) {
        vec3 l = direzioni[i];
        luce += max(dot(n, l), 0.0) * coloriDirezionali[i];
        lucido += pow(max(dot(normalize(l + v), n), 0.0), esponente) * coloriDirezionali[i];
    }
    for (int i = 0; i < NUMERO_OMNI; ++i) {
        vec3 l = normalize(posizioniOmni[i] - vPosizione);
        luce += max(dot(n, l), 0.0) * coloriOmni[i];
        lucido += pow(max(dot(normalize(l + v), n), 0.0), esponente) * coloriOmni[i];
    }
    colore = vec4(codificaSrgb(diffuso * luce + speculare * lucido), 1.0);
}
)";

double lineare(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

QVector3D lineare(const QColor& c) {
    return QVector3D(float(lineare(c.redF())), float(lineare(c.greenF())),
                     float(lineare(c.blueF())));
}

// A light's contribution at full strength times intensity / 1000.
QVector3D forza(const Luce& l) { return lineare(l.colore) * float(l.intensita / 1000.0); }

// Segments around for a round shape `raggioPixel` device pixels wide: a polygon of n sides
// strays r·(1 − cos(π/n)) from its circle, kept under a quarter of a pixel, which the four
// samples smooth away. A few steps only, so that the shapes of a figure share their meshes.
int segmentiPerRaggio(double raggioPixel) {
    constexpr double scarto = 0.25;
    constexpr int passi[] = {8, 12, 16, 24, 32, 48};
    if (!(raggioPixel > scarto)) return passi[0];
    const double n = std::numbers::pi / std::acos(1.0 - scarto / raggioPixel);
    for (int p : passi)
        if (p >= n) return p;
    return 48;
}

// How a mesh's triangles close a volume: 1 when every edge joins exactly two triangles that
// run it opposite ways and they turn counter-clockwise seen from outside, −1 when they turn
// clockwise, 0 when the mesh is open or mixed. In a closed mesh the faces turned away are
// always hidden behind the others, so they need not be drawn.
int versoChiuso(const DatiMesh& m) {
    // Vertices split along a seam (same place, another normal) are one corner here.
    std::map<std::tuple<float, float, float>, std::uint32_t> saldati;
    std::vector<std::uint32_t> angolo(m.posizioni.size());
    for (std::size_t i = 0; i < m.posizioni.size(); ++i) {
        const QVector3D& p = m.posizioni[i];
        angolo[i] = saldati.emplace(std::tuple(p.x(), p.y(), p.z()), std::uint32_t(saldati.size()))
                        .first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> lati;
    double volume = 0;
    for (const auto& parte : m.parti) {
        if (parte.indici.size() % 3 != 0) return 0;
        for (std::size_t i = 0; i < parte.indici.size(); i += 3) {
            std::uint32_t v[3];
            for (int k = 0; k < 3; ++k) {
                if (parte.indici[i + k] >= angolo.size()) return 0;
                v[k] = angolo[parte.indici[i + k]];
            }
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return 0;
            for (int k = 0; k < 3; ++k)
                if (++lati[{v[k], v[(k + 1) % 3]}] > 1) return 0;
            const QVector3D& a = m.posizioni[parte.indici[i]];
            const QVector3D& b = m.posizioni[parte.indici[i + 1]];
            const QVector3D& c = m.posizioni[parte.indici[i + 2]];
            volume += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)));
        }
    }
    if (lati.empty()) return 0;
    for (const auto& [lato, volte] : lati)
        if (!lati.contains({lato.second, lato.first})) return 0;
    return volume > 0 ? 1 : volume < 0 ? -1 : 0;
}

struct FormaCaricata {
    std::weak_ptr<const DatiMesh> dati;
    QOpenGLBuffer vertici{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indici{QOpenGLBuffer::IndexBuffer};
    struct Tratto {
        int primo;  // index of the first index
        int numero;
    };
    std::vector<Tratto> tratti;
    int verso = 0;  // of a mesh, as versoChiuso gives it
};

}  // namespace

struct Renderizzatore3D::Interno {
    QOffscreenSurface superficie;
    QOpenGLContext contesto;
    QByteArray intestazione;  // GLSL version line for this context
    // One compiled variant per number of directional and omni lights.
    std::map<std::pair<int, int>, std::unique_ptr<QOpenGLShaderProgram>> programmi;
    QOpenGLVertexArrayObject vao;
    std::unique_ptr<QOpenGLFramebufferObject> multiplo;
    std::unique_ptr<QOpenGLFramebufferObject> risolto;
    int campioniChiesti = 0;
    std::map<const DatiMesh*, std::unique_ptr<FormaCaricata>> forme;

    ~Interno() {
        if (contesto.makeCurrent(&superficie)) {
            forme.clear();
            multiplo.reset();
            risolto.reset();
            vao.destroy();
            programmi.clear();
            contesto.doneCurrent();
        }
    }

    FormaCaricata* carica(const std::shared_ptr<const DatiMesh>& dati);
    // The program for these numbers of lights (null if it does not build).
    QOpenGLShaderProgram* programma(int direzionali, int omni, QString* errore = nullptr);
    void preparaBuffer(QSize pixel, int campioni);
};

FormaCaricata* Renderizzatore3D::Interno::carica(const std::shared_ptr<const DatiMesh>& dati) {
    auto& f = forme[dati.get()];
    // A shape freed since and another made at the same address is a different shape.
    if (f && f->dati.lock() == dati) return f.get();
    f = std::make_unique<FormaCaricata>();
    f->dati = dati;
    f->verso = versoChiuso(*dati);
    std::vector<float> intercalati;
    intercalati.reserve(dati->posizioni.size() * 6);
    for (std::size_t i = 0; i < dati->posizioni.size(); ++i) {
        const QVector3D p = dati->posizioni[i];
        const QVector3D n = i < dati->normali.size() ? dati->normali[i] : QVector3D(0, 1, 0);
        intercalati.insert(intercalati.end(), {p.x(), p.y(), p.z(), n.x(), n.y(), n.z()});
    }
    std::vector<std::uint32_t> tutti;
    for (const auto& parte : dati->parti) {
        f->tratti.push_back({int(tutti.size()), int(parte.indici.size())});
        tutti.insert(tutti.end(), parte.indici.begin(), parte.indici.end());
    }
    f->vertici.create();
    f->vertici.bind();
    f->vertici.allocate(intercalati.data(), int(intercalati.size() * sizeof(float)));
    f->indici.create();
    f->indici.bind();
    f->indici.allocate(tutti.data(), int(tutti.size() * sizeof(std::uint32_t)));
    return f.get();
}

QOpenGLShaderProgram* Renderizzatore3D::Interno::programma(int direzionali, int omni,
                                                           QString* errore) {
    auto& p = programmi[{direzionali, omni}];
    if (p) return p.get();
    auto nuovo = std::make_unique<QOpenGLShaderProgram>();
    const QByteArray costanti = QByteArray("#define NUMERO_DIREZIONALI ") +
                                QByteArray::number(direzionali) + "\n#define NUMERO_OMNI " +
                                QByteArray::number(omni) + "\n";
    if (!nuovo->addShaderFromSourceCode(QOpenGLShader::Vertex, intestazione + sorgenteVertici) ||
        !nuovo->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                        intestazione + costanti + sorgenteFrammenti) ||
        !nuovo->link()) {
        if (errore) *errore = nuovo->log();
        qCWarning(lcCharacters3d).noquote() << "shaders:" << nuovo->log();
        programmi.erase({direzionali, omni});
        return nullptr;
    }
    p = std::move(nuovo);
    return p.get();
}

void Renderizzatore3D::Interno::preparaBuffer(QSize pixel, int campioni) {
    if (multiplo && multiplo->size() == pixel && campioniChiesti == campioni) return;
    QOpenGLFramebufferObjectFormat formato;
    formato.setAttachment(QOpenGLFramebufferObject::Depth);
    formato.setInternalTextureFormat(0x8058);  // GL_RGBA8
    // One sample is a plain buffer: asking a driver for 1 may give it 4.
    formato.setSamples(campioni > 1 ? campioni : 0);
    multiplo = std::make_unique<QOpenGLFramebufferObject>(pixel, formato);
    QOpenGLFramebufferObjectFormat semplice;
    semplice.setInternalTextureFormat(0x8058);
    risolto = std::make_unique<QOpenGLFramebufferObject>(pixel, semplice);
    campioniChiesti = campioni;
    qCDebug(lcCharacters3d) << "buffer" << pixel << "samples" << multiplo->format().samples();
}

namespace {
QString& motivoGlobale() {
    static QString m;
    return m;
}
}  // namespace

QString Renderizzatore3D::motivo() { return motivoGlobale(); }

Renderizzatore3D* Renderizzatore3D::condiviso() {
    static bool provato = false;
    // Deleted by the post-routine, never by a static destructor: when the display goes away
    // Qt ends the process with exit(), and static objects go after Qt's platform has.
    static Renderizzatore3D* unico = nullptr;
    if (provato) return unico;
    auto rinuncia = [](const QString& perche) {
        motivoGlobale() = perche;
        qCWarning(lcCharacters3d).noquote() << "no 3D rendering:" << perche;
        return nullptr;
    };
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return rinuncia(QStringLiteral("no QGuiApplication"));
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    provato = true;
    // The GL context must go while the application (and its platform) still exists.
    qAddPostRoutine([] {
        delete unico;
        unico = nullptr;
    });

    auto d = std::make_unique<Interno>();
    QSurfaceFormat formato;
    formato.setRenderableType(QSurfaceFormat::OpenGL);
    formato.setVersion(3, 3);
    formato.setProfile(QSurfaceFormat::CoreProfile);
    formato.setDepthBufferSize(24);
    d->contesto.setFormat(formato);
    if (!d->contesto.create()) {
        // Some drivers give only OpenGL ES; the shaders work there too.
        d->contesto.setFormat(QSurfaceFormat::defaultFormat());
        if (!d->contesto.create()) return rinuncia(QStringLiteral("no OpenGL context"));
    }
    d->superficie.setFormat(d->contesto.format());
    d->superficie.create();
    if (!d->superficie.isValid()) return rinuncia(QStringLiteral("no offscreen surface"));
    if (!d->contesto.makeCurrent(&d->superficie))
        return rinuncia(QStringLiteral("the OpenGL context cannot be made current"));
    const bool es = d->contesto.isOpenGLES();
    const auto fmt = d->contesto.format();
    if (!es && fmt.version() < qMakePair(3, 3))
        return rinuncia(QStringLiteral("OpenGL %1.%2 is below 3.3")
                            .arg(fmt.majorVersion())
                            .arg(fmt.minorVersion()));
    d->intestazione = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    // Built now so that a driver that cannot take them is known before any figure is made.
    QString errore;
    if (!d->programma(1, 2, &errore)) return rinuncia(QStringLiteral("shaders: ") + errore);
    d->vao.create();
    auto* gl = d->contesto.extraFunctions();
    qCInfo(lcCharacters3d).noquote()
        << "OpenGL" << reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER))
        << reinterpret_cast<const char*>(gl->glGetString(GL_VERSION));
    unico = new Renderizzatore3D(std::move(d));
    return unico;
}

Renderizzatore3D::Renderizzatore3D(std::unique_ptr<Interno> interno) : d_(std::move(interno)) {}
Renderizzatore3D::~Renderizzatore3D() = default;

int Renderizzatore3D::campioniOttenuti() const {
    return d_->multiplo ? std::max(1, d_->multiplo->format().samples()) : 0;
}

int Renderizzatore3D::formeCaricate() const { return int(d_->forme.size()); }

QImage Renderizzatore3D::disegna(const Scena& scena, const Nodo& nodoCamera, QSize pixel,
                                 double rapporto, int campioni) {
    if (pixel.isEmpty() || !nodoCamera.camera) return {};
    if (!d_->contesto.makeCurrent(&d_->superficie)) return {};
    auto* gl = d_->contesto.extraFunctions();
    // Shapes whose geometry is gone give their buffers back.
    std::erase_if(d_->forme, [](const auto& f) { return f.second->dati.expired(); });
    d_->preparaBuffer(pixel, campioni);
    d_->multiplo->bind();
    gl->glViewport(0, 0, pixel.width(), pixel.height());
    const QColor sfondo = scena.sfondo;
    const float a = float(sfondo.alphaF());
    gl->glClearColor(float(sfondo.redF()) * a, float(sfondo.greenF()) * a,
                     float(sfondo.blueF()) * a, a);
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);

    const Camera& camera = *nodoCamera.camera;
    const QMatrix4x4 vista = nodoCamera.trasformazioneMondo().inverted();
    const QMatrix4x4 proiezione = camera.proiezione(double(pixel.width()) / pixel.height());

    // Lights and drawables, each with its transform in the scene.
    QVector3D ambiente;
    std::vector<QVector3D> direzioni, coloriDir, posizioniOmni, coloriOmni;
    struct DaDisegnare {
        const Geometria* geometria;
        QMatrix4x4 mondo;
        float profondita = 0;  // of the shape's centre, in view space (larger is nearer)
    };
    std::vector<DaDisegnare> elenco;
    std::vector<std::pair<const Nodo*, QMatrix4x4>> pila{
        {scena.radice().get(), scena.radice()->trasformazione()}};
    while (!pila.empty()) {
        auto [nodo, mondo] = pila.back();
        pila.pop_back();
        if (nodo->luce) {
            const Luce& l = *nodo->luce;
            switch (l.tipo) {
                case Luce::Tipo::ambiente:
                    ambiente += forza(l);
                    break;
                case Luce::Tipo::direzionale:
                    if (int(direzioni.size()) < maxLuci) {
                        // Towards the light: the opposite of the node's −z.
                        const QVector3D verso = (vista * mondo).mapVector({0, 0, 1}).normalized();
                        direzioni.push_back(verso);
                        coloriDir.push_back(forza(l));
                    }
                    break;
                case Luce::Tipo::omni:
                    if (int(posizioniOmni.size()) < maxLuci) {
                        posizioniOmni.push_back((vista * mondo).map(QVector3D(0, 0, 0)));
                        coloriOmni.push_back(forza(l));
                    }
                    break;
            }
        }
        if (nodo->geometria)
            elenco.push_back(
                {nodo->geometria.get(), mondo, (vista * mondo).map(QVector3D(0, 0, 0)).z()});
        const auto& figli = nodo->figli();
        for (auto it = figli.rbegin(); it != figli.rend(); ++it)
            pila.push_back({it->get(), mondo * (*it)->trasformazione()});
    }

    QOpenGLShaderProgram* programma =
        d_->programma(int(direzioni.size()), int(posizioniOmni.size()));
    if (!programma) return {};
    auto& p = *programma;
    p.bind();
    d_->vao.bind();
    p.setUniformValue("ambiente", ambiente);
    if (!direzioni.empty()) {
        p.setUniformValueArray("direzioni", direzioni.data(), int(direzioni.size()));
        p.setUniformValueArray("coloriDirezionali", coloriDir.data(), int(coloriDir.size()));
    }
    if (!posizioniOmni.empty()) {
        p.setUniformValueArray("posizioniOmni", posizioniOmni.data(), int(posizioniOmni.size()));
        p.setUniformValueArray("coloriOmni", coloriOmni.data(), int(coloriOmni.size()));
    }
    p.setUniformValue("ortografica", camera.ortografica);
    const int attrPos = p.attributeLocation("posizione");
    const int attrNorm = p.attributeLocation("normale");
    p.enableAttributeArray(attrPos);
    p.enableAttributeArray(attrNorm);

    // Scene units to device pixels, for the size of spheres on screen.
    const double pixelPerUnita =
        camera.ortografica ? pixel.height() / (2 * camera.scalaOrtografica) : 0.0;
    // Nearest first, so that the depth test spares shading what is hidden behind.
    std::stable_sort(elenco.begin(), elenco.end(),
                     [](const auto& a, const auto& b) { return a.profondita > b.profondita; });
    for (const DaDisegnare& cosa : elenco) {
        auto dati = cosa.geometria->triangoli();

        if (cosa.geometria->tipo() != Geometria::Tipo::mesh && pixelPerUnita > 0) {
            // Each triangle costs the software rasterizer alike whatever its size, so a shape
            // gets just the segments that keep its outline within a fraction of a pixel of
            // the true curve.
            const QMatrix4x4& m = cosa.mondo;
            const double scala =
                std::max({m.column(0).toVector3D().length(), m.column(1).toVector3D().length(),
                          m.column(2).toVector3D().length()});
            const double raggioPixel = cosa.geometria->raggio() * scala * pixelPerUnita;
            dati = cosa.geometria->triangoliCon(segmentiPerRaggio(raggioPixel));
        }
        if (!dati || dati->parti.empty()) continue;
        FormaCaricata* forma = d_->carica(dati);
        // The built-in shapes are closed and wound counter-clockwise seen from outside, so
        // their back faces can be skipped; a mirroring transform turns the winding round.
        // Loaded meshes may be open or wound either way: both faces are drawn unless the mesh
        // is found closed.
        const int verso = cosa.geometria->tipo() == Geometria::Tipo::mesh ? forma->verso : 1;
        if (verso == 0) {
            gl->glDisable(GL_CULL_FACE);
        } else {
            gl->glEnable(GL_CULL_FACE);
            gl->glCullFace(GL_BACK);
            gl->glFrontFace((cosa.mondo.determinant() < 0) != (verso < 0) ? GL_CW : GL_CCW);
        }
        const QMatrix4x4 mv = vista * cosa.mondo * cosa.geometria->adattamento();
        p.setUniformValue("mv", mv);
        p.setUniformValue("mvp", proiezione * mv);
        p.setUniformValue("matriceNormali", mv.normalMatrix());
        forma->vertici.bind();
        forma->indici.bind();
        p.setAttributeBuffer(attrPos, GL_FLOAT, 0, 3, 6 * sizeof(float));
        p.setAttributeBuffer(attrNorm, GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
        for (std::size_t i = 0; i < forma->tratti.size(); ++i) {
            const auto materiale = cosa.geometria->materialePerParte(i);
            const Materiale predefinito;
            const Materiale& m = materiale ? *materiale : predefinito;
            p.setUniformValue("diffuso", lineare(m.diffuso));
            p.setUniformValue("speculare", lineare(m.speculare));
            p.setUniformValue("esponente", float(m.esponente()));
            const auto& t = forma->tratti[i];
            gl->glDrawElements(GL_TRIANGLES, t.numero, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(std::uintptr_t(t.primo) * 4));
        }
    }
    d_->vao.release();
    p.release();

    QOpenGLFramebufferObject::blitFramebuffer(d_->risolto.get(), d_->multiplo.get());
    d_->risolto->bind();
    QImage immagine(pixel, QImage::Format_RGBA8888_Premultiplied);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, pixel.width(), pixel.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     immagine.bits());
    d_->risolto->release();
    // GL rows run bottom up.
    immagine = immagine.mirrored();
    immagine.setDevicePixelRatio(rapporto);
    return immagine;
}

}  // namespace ciarlino
