/*
 * Turns a played scene into files. Each job hands recita a list of times and a callback that
 * receives the images: one saves them at once, one collects them for scriviApng, one paints them
 * onto a sheet. Paths written go to stdout and failures to stderr, so the two can be separated.
 */
#include "lavori.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "apng.h"

namespace ciarlino::anteprima {

void errore(const QString& messaggio) {
    std::fprintf(stderr, "ciarlino-anteprima: %s\n", qPrintable(messaggio));
}

bool scriviFotogrammi(const Copione& copione, const std::vector<double>& istanti,
                      const QString& cartella) {
    if (!QDir().mkpath(cartella)) {
        errore(QStringLiteral("cartella non creata: ") + cartella);
        return false;
    }
    bool ok = true;
    recita(copione, istanti, [&](double t, const QImage& img) {
        // Milliseconds padded to six digits, so names sort by time: 1.25 s becomes
        // scena-001250.png.
        const QString nome = QDir(cartella).filePath(
            QStringLiteral("scena-%1.png").arg(qRound(t * 1000), 6, 10, QLatin1Char('0')));
        // A failed save does not stop the scene; the remaining frames are still tried, and the job
        // reports failure at the end.
        if (!img.save(nome))
            ok = false;
        else
            std::printf("%s\n", qPrintable(nome));
    });
    if (!ok) errore(QStringLiteral("fotogrammi non scritti in ") + cartella);
    return ok;
}

bool scriviAnimazione(const Copione& copione, double durata, int fps, const QString& file) {
    std::vector<QImage> fotogrammi;
    // All frames are held in memory until the scene ends, because the animation header needs their
    // count.
    recita(copione, cadenza(durata, fps),
           [&](double, const QImage& img) { fotogrammi.push_back(img); });
    if (!scriviApng(file, fotogrammi, fps)) {
        errore(QStringLiteral("PNG animato non scritto: ") + file);
        return false;
    }
    std::printf("%s (%zu fotogrammi)\n", qPrintable(file), fotogrammi.size());
    return true;
}

bool scriviFoglio(const Copione& copione, double durata, int fps, int colonne,
                  const QString& file) {
    const std::vector<double> istanti = cadenza(durata, fps);
    const double W = copione.larghezza, H = copione.altezza, dpr = copione.scala;
    // Zero or negative columns become one, which keeps the divisions below valid.
    const int c = std::max(1, colonne);
    const int n = static_cast<int>(istanti.size());
    // Rounds up: 23 frames in 6 columns give (23 + 5) / 6 = 4 rows, the last with 5 frames.
    const int righe = (n + c - 1) / c;
    const double etichetta = 18, spazio = 6;
    const QSizeF cella(W + spazio, H + etichetta + spazio);
    // Each cell includes the gap after it, and one more gap is added at the start. Six columns of
    // 800 points give 6 * 806 + 6 = 4842 points, multiplied by dpr for pixels.
    QImage sheet(QSize(qRound((c * cella.width() + spazio) * dpr),
                       qRound((righe * cella.height() + spazio) * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    // From here on the painter's coordinates are points, the same unit as the scene's size.
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    f.setPixelSize(12);
    p.setFont(f);
    int i = 0;
    recita(copione, istanti, [&](double t, const QImage& img) {
        // Fills row by row: with 6 columns, frame 7 goes to column 1 of row 1.
        const QPointF o(spazio + (i % c) * cella.width(), spazio + (i / c) * cella.height());
        p.drawImage(o, img);
        p.setPen(QColor(170, 170, 170));
        p.drawRect(QRectF(o, QSizeF(W, H)).adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setPen(QColor(60, 60, 60));
        p.drawText(QRectF(o.x(), o.y() + H, W, etichetta), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("t = %1 s").arg(t, 0, 'f', 1));
        ++i;
    });
    // The painter must let go of the image before it is saved.
    p.end();
    if (!sheet.save(file)) {
        errore(QStringLiteral("foglio non scritto: ") + file);
        return false;
    }
    std::printf("%s (%d fotogrammi)\n", qPrintable(file), n);
    return true;
}

}  // namespace ciarlino::anteprima
