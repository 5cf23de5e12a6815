#include "presentation/sfocatura.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ciarlino {

QImage sfocaOmbra(const QImage& maschera, double sigma) {
    QImage sorgente = maschera.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = sorgente.width();
    const int h = sorgente.height();
    if (sigma <= 0 || w == 0 || h == 0) return sorgente;

    const int raggio = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> nucleo(2 * raggio + 1);
    float somma = 0;
    for (int i = -raggio; i <= raggio; ++i) {
        nucleo[i + raggio] = std::exp(-(i * i) / (2.0f * static_cast<float>(sigma * sigma)));
        somma += nucleo[i + raggio];
    }
    for (float& k : nucleo) k /= somma;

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
    std::vector<float> tmp(alfa.size());
    for (int y = 0; y < h; ++y) {
        const float* r = &alfa[static_cast<std::size_t>(y) * w];
        float* o = &tmp[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            float s = 0;
            const int a = std::max(0, x - raggio), b = std::min(w - 1, x + raggio);
            for (int i = a; i <= b; ++i) s += r[i] * nucleo[i - x + raggio];
            o[x] = s;
        }
    }
    for (int y = 0; y < h; ++y) {
        const int a = std::max(0, y - raggio), b = std::min(h - 1, y + raggio);
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = a; i <= b; ++i)
                s += tmp[static_cast<std::size_t>(i) * w + x] * nucleo[i - y + raggio];
            alfa[static_cast<std::size_t>(y) * w + x] = s;
        }
    }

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
