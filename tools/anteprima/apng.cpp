/*
 * Builds an animated PNG in memory from ordinary PNGs. Qt encodes each frame, blocchi splits the
 * result into chunks, and scriviApng copies the header and image data into one stream, adding the
 * animation chunks between them. The file is opened only once all frames have been accepted, so a
 * bad frame leaves the target untouched.
 */
#include "apng.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <cstdint>

namespace ciarlino::anteprima {

namespace {

// A chunk without its length and checksum, which scriviBlocco works out again when writing.
struct Blocco {
    QByteArray tipo;
    QByteArray dati;
};

// PNG stores its integers with the most significant byte first, whatever the machine's own order.
void be32(QByteArray& out, std::uint32_t v) {
    out.append(static_cast<char>(v >> 24));
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

void be16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

// Needs four bytes from i on. Each goes through uint8_t first, since a negative char would
// otherwise spread its sign over the higher bits.
std::uint32_t leggi32(const QByteArray& b, qsizetype i) {
    return (std::uint32_t(std::uint8_t(b[i])) << 24) |
           (std::uint32_t(std::uint8_t(b[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[i + 2])) << 8) | std::uint32_t(std::uint8_t(b[i + 3]));
}

void scriviBlocco(QByteArray& out, const QByteArray& tipo, const QByteArray& dati) {
    be32(out, static_cast<std::uint32_t>(dati.size()));
    // The checksum covers the type and the data but not the length.
    const QByteArray corpo = tipo + dati;
    out.append(corpo);
    be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(corpo.constData()),
                                               static_cast<uInt>(corpo.size()))));
}

// The chunks of one PNG as Qt writes it.
bool blocchi(const QImage& img, std::vector<Blocco>& out) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) return false;
    if (png.size() < 8) return false;
    qsizetype i = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. The 13-byte IHDR
    // at 8 therefore ends at 33, where the next one starts.
    while (i + 12 <= png.size()) {
        const std::uint32_t n = leggi32(png, i);
        if (i + 12 + qsizetype(n) > png.size()) return false;
        out.push_back({png.mid(i + 4, 4), png.mid(i + 8, n)});
        i += 12 + n;
    }
    return true;
}

}  // namespace

bool scriviApng(const QString& percorso, const std::vector<QImage>& fotogrammi, int fps) {
    if (fotogrammi.empty() || fps <= 0) return false;
    const QSize dimensione = fotogrammi.front().size();
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // One counter serves both fcTL and fdAT. With one IDAT per frame, the first frame uses 0, the
    // second 1 and 2, the third 3 and 4.
    std::uint32_t sequenza = 0;
    QByteArray ihdrPrimo;
    for (std::size_t f = 0; f < fotogrammi.size(); ++f) {
        // One pixel format for all frames helps their headers agree, as the check below demands.
        const QImage img = fotogrammi[f].convertToFormat(QImage::Format_ARGB32);
        if (img.size() != dimensione) return false;
        std::vector<Blocco> bl;
        if (!blocchi(img, bl)) return false;
        if (f == 0) {
            for (const Blocco& b : bl) {
                if (b.tipo == "IHDR") {
                    ihdrPrimo = b.dati;
                    scriviBlocco(out, b.tipo, b.dati);
                    QByteArray actl;
                    be32(actl, static_cast<std::uint32_t>(fotogrammi.size()));
                    be32(actl, 0);  // loop forever
                    scriviBlocco(out, "acTL", actl);
                }
            }
        } else {
            // Every frame must share the first one's header (size, depth, colour type).
            for (const Blocco& b : bl) {
                if (b.tipo == "IHDR" && b.dati != ihdrPrimo) return false;
            }
        }
        QByteArray fctl;
        be32(fctl, sequenza++);
        be32(fctl, static_cast<std::uint32_t>(dimensione.width()));
        be32(fctl, static_cast<std::uint32_t>(dimensione.height()));
        be32(fctl, 0);
        be32(fctl, 0);
        // The delay is a fraction of a second, 1 over fps: at 10 fps, 1/10 s.
        be16(fctl, 1);
        be16(fctl, static_cast<std::uint16_t>(fps));
        fctl.append('\0');  // dispose: none
        fctl.append('\0');  // blend: source (frames replace each other, transparency included)
        scriviBlocco(out, "fcTL", fctl);
        for (const Blocco& b : bl) {
            if (b.tipo != "IDAT") continue;
            // The first frame stays in plain IDAT chunks, so a viewer that knows nothing of
            // animation still shows it. Later frames carry a sequence number before the same data.
            if (f == 0) {
                scriviBlocco(out, "IDAT", b.dati);
            } else {
                QByteArray fdat;
                be32(fdat, sequenza++);
                fdat.append(b.dati);
                scriviBlocco(out, "fdAT", fdat);
            }
        }
    }
    scriviBlocco(out, "IEND", QByteArray());
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(out);
    // QSaveFile replaces the target only here, and commit also reports an earlier failed write.
    return file.commit();
}

}  // namespace ciarlino::anteprima
