#include "presentation/sfocatura.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ciarlino {

namespace {

// One box blur of 2r + 1 samples along a line; outside the line is transparent.
void scatola(const float* dentro, float* fuori, int n, int r) {
    const float peso = 1.0f / static_cast<float>(2 * r + 1);
    float somma = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i) somma += dentro[i];
    for (int i = 0; i < n; ++i) {
        fuori[i] = somma * peso;
        if (i + r + 1 < n) somma += dentro[i + r + 1];
        if (i - r >= 0) somma -= dentro[i - r];
    }
}

}  // namespace

QImage sfocaOmbra(const QImage& maschera, double sigma) {
    QImage sorgente = maschera.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = sorgente.width();
    const int h = sorgente.height();
    if (sigma <= 0 || w == 0 || h == 0) return sorgente;

    // The mask is one colour: blur its coverage, then rebuild premultiplied pixels from it.
    QRgb colore = 0;
    std::vector<float> alfa(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* riga = reinterpret_cast<const QRgb*>(sorgente.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alfa[static_cast<std::size_t>(y) * w + x] = qAlpha(riga[x]) / 255.0f;
            if (qAlpha(riga[x]) == 255) colore = riga[x];
        }
    }
    // Three box blurs in a row are a Gaussian to the eye (the approximation SVG and CSS
    // blurs use), at a cost per pixel that does not grow with the radius: a screen-tall
    // bubble at ratio 2 is blurred in a few milliseconds.
    const int d =
        std::max(1, static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5)));
    const int raggio = d / 2;  // a box of 2 raggio + 1 pixels
    std::vector<float> linea(static_cast<std::size_t>(std::max(w, h)));
    std::vector<float> uscita(linea.size());
    auto tre = [&](float* dati, int n, std::size_t passo) {
        for (int i = 0; i < n; ++i) linea[i] = dati[static_cast<std::size_t>(i) * passo];
        for (int volta = 0; volta < 3; ++volta) {
            scatola(linea.data(), uscita.data(), n, raggio);
            std::swap(linea, uscita);
        }
        for (int i = 0; i < n; ++i) dati[static_cast<std::size_t>(i) * passo] = linea[i];
    };
    for (int y = 0; y < h; ++y) tre(&alfa[static_cast<std::size_t>(y) * w], w, 1);
    for (int x = 0; x < w; ++x)
        tre(&alfa[static_cast<std::size_t>(x)], h, static_cast<std::size_t>(w));

    QImage risultato(w, h, QImage::Format_ARGB32_Premultiplied);
    risultato.setDevicePixelRatio(maschera.devicePixelRatio());
    const float cr = qRed(colore) / 255.0f, cg = qGreen(colore) / 255.0f,
                cb = qBlue(colore) / 255.0f;
    for (int y = 0; y < h; ++y) {
        QRgb* riga = reinterpret_cast<QRgb*>(risultato.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(alfa[static_cast<std::size_t>(y) * w + x], 0.0f, 1.0f);
            riga[x] = qRgba(qRound(cr * a * 255), qRound(cg * a * 255), qRound(cb * a * 255),
                            qRound(a * 255));
        }
    }
    return risultato;
}

}  // namespace ciarlino
