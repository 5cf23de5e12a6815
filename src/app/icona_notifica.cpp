/*
 * Turns the icon data of a notification into an image at most `lato` pixels on a side. The sources
 * are tried in a fixed order: raw pixels, the image name, the application's icon name, then the
 * Icon key of its desktop entry. A null image means that a source gave nothing, and the next one
 * is tried. Sizes are checked before pixels are copied or files decoded, and results pass through
 * inScala, which gives them one format.
 */
#include "app/icona_notifica.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "app/log_app.h"

namespace ciarlino {
namespace {

constexpr int latoMassimoPixel = 512;
constexpr int latoMassimoFile = 4096;
constexpr int allocazioneMassimaMb = 64;
constexpr qint64 voceDesktopMassima = 64 * 1024;

// Only shrinks: with `lato` 64, a 1000×500 image becomes 64×32 and a 20×20 one keeps its size.
QImage inScala(QImage immagine, int lato) {
    if (immagine.isNull()) return {};
    if (immagine.width() > lato || immagine.height() > lato)
        immagine = immagine.scaled(lato, lato, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return immagine.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage daPixel(const IconaNotifica& i, int lato) {
    if (i.pixel.isEmpty()) return {};
    if (i.bitPerCampione != 8 || (i.canali != 3 && i.canali != 4) || i.alfa != (i.canali == 4))
        return {};
    if (i.larghezza < 1 || i.altezza < 1 || i.larghezza > latoMassimoPixel ||
        i.altezza > latoMassimoPixel)
        return {};
    // Worked out in 64 bits so that large values cannot overflow. A 3×2 RGB image needs 9 bytes a
    // row; with a stride of 12 it needs 12 + 9 = 21 bytes in all.
    const qint64 rigaMinima = qint64(i.larghezza) * i.canali;
    if (i.byteRiga < rigaMinima) return {};
    // The last row needs only its own pixels, not a whole stride.
    if (qint64(i.byteRiga) * (i.altezza - 1) + rigaMinima > i.pixel.size()) return {};
    const QImage vista(reinterpret_cast<const uchar*>(i.pixel.constData()), i.larghezza, i.altezza,
                       i.byteRiga, i.canali == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // A copy: the view does not own the bytes.
    return inScala(vista.copy(), lato);
}

QImage daFile(const QString& percorso, int lato) {
    const QFileInfo info(percorso);
    // Only regular files pass, so a directory or a pipe, whose reading could block, is not opened.
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable()) return {};
    QImageReader lettore(percorso);
    lettore.setAllocationLimit(allocazioneMassimaMb);
    // The size is asked for before decoding; a format that cannot tell it gives an invalid size,
    // and the file is refused.
    const QSize dimensione = lettore.size();
    if (!dimensione.isValid() || dimensione.width() > latoMassimoFile ||
        dimensione.height() > latoMassimoFile)
        return {};
    // Large images (and every vector image) are decoded straight at the size shown.
    if (dimensione.width() > lato || dimensione.height() > lato)
        lettore.setScaledSize(dimensione.scaled(lato, lato, Qt::KeepAspectRatio));
    const QImage immagine = lettore.read();
    if (immagine.isNull()) qCDebug(lcApp) << "icon file not readable:" << lettore.errorString();
    return inScala(immagine, lato);
}

// Slashes are not accepted, so a name joined to a folder in iconaDellaVoce stays inside that
// folder. "org.kde.kate" passes, "a..b" does not.
bool nomeSemplice(const QString& nome) {
    static const QRegularExpression semplice(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.+-]*$"));
    return nome.size() <= 255 && semplice.match(nome).hasMatch() &&
           !nome.contains(QLatin1String(".."));
}

QImage daTema(const QString& nome, int lato) {
    if (!nomeSemplice(nome) || !QIcon::hasThemeIcon(nome)) return {};
    // On a high-density display the pixmap may hold more pixels than asked for, so it is scaled
    // again.
    return inScala(QIcon::fromTheme(nome).pixmap(lato, lato).toImage(), lato);
}

// A file or a theme's name: the notification protocol lets either be given.
QImage daNome(const QString& nome, int lato) {
    if (nome.isEmpty()) return {};
    if (nome.startsWith(QLatin1String("file://"))) {
        const QUrl indirizzo(nome);
        return indirizzo.isLocalFile() ? daFile(indirizzo.toLocalFile(), lato) : QImage();
    }
    if (nome.startsWith(QLatin1Char('/'))) return daFile(nome, lato);
    return daTema(nome, lato);
}

// The Icon key of the desktop entry `voce`, or empty.
QString iconaDellaVoce(const QString& voce, const QStringList& cartelle) {
    if (!nomeSemplice(voce)) return {};
    // The first folder whose entry has an Icon line wins; an entry without one does not end the
    // search.
    for (const QString& cartella : cartelle) {
        QFile file(cartella + QLatin1Char('/') + voce + QStringLiteral(".desktop"));
        if (!QFileInfo(file).isFile() || file.size() > voceDesktopMassima ||
            !file.open(QIODevice::ReadOnly))
            continue;
        // Other groups, such as those of desktop actions, may have Icon lines of their own, so a
        // line counts only inside [Desktop Entry].
        bool inGruppo = false;
        while (!file.atEnd()) {
            const QString riga = QString::fromUtf8(file.readLine()).trimmed();
            if (riga.startsWith(QLatin1Char('['))) {
                inGruppo = riga == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (inGruppo && riga.startsWith(QLatin1String("Icon="))) return riga.mid(5).trimmed();
        }
    }
    return {};
}

}  // namespace

QImage immagineIcona(const IconaNotifica& icona, int lato, const QStringList& cartelle) {
    if (lato < 1) return {};
    if (QImage i = daPixel(icona, lato); !i.isNull()) return i;
    if (QImage i = daNome(icona.immagine, lato); !i.isNull()) return i;
    if (QImage i = daNome(icona.iconaApp, lato); !i.isNull()) return i;
    // Without a usable entry the name is empty, and daNome answers with a null image.
    return daNome(iconaDellaVoce(icona.voceDesktop, cartelle), lato);
}

QStringList cartelleApplicazioni() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

}  // namespace ciarlino
