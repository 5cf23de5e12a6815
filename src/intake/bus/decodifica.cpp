/*
 * Turns one bus message, already reduced to plain fields, into the typed event it stands for, or
 * into std::monostate when its kind or shape is not a known one. decodifica() picks a decoder by
 * message type, interface and member; the decoder checks signature and argument count before
 * indexing, then pulls what it needs through strict type readers. Titles and bodies pass through
 * limitaTesto(), a Notify body first through testoSemplice(). No state is kept between calls apart
 * from constant lookup tables.
 */
#include "intake/bus/decodifica.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace ciarlino {
namespace {

// The exact stored type is required instead of QVariant's own conversion: toString() would turn
// the number 5 into "5", and a wrongly typed argument would pass as a text.
std::optional<QString> comeTesto(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<quint64> comeSenzaSegno(const QVariant& v) {
    if (v.typeId() != QMetaType::ULongLong) return std::nullopt;
    return v.toULongLong();
}

std::optional<qint64> comeConSegno(const QVariant& v) {
    if (v.typeId() != QMetaType::LongLong) return std::nullopt;
    return v.toLongLong();
}

// The values of an a{sv} argument under its keys; entries of another shape are skipped.
QHash<QString, QVariant> dizionario(const QVariant& v) {
    QHash<QString, QVariant> d;
    if (v.typeId() != QMetaType::QVariantList) return d;
    for (const QVariant& voce : v.toList()) {
        if (voce.typeId() != QMetaType::QVariantList) continue;
        const QVariantList coppia = voce.toList();
        if (coppia.size() != 2) continue;
        // The value has already been taken out of its variant by the reader. insert() replaces, so
        // a repeated key keeps its last value.
        if (auto chiave = comeTesto(coppia[0])) d.insert(*chiave, coppia[1]);
    }
    return d;
}

QString testoDi(const QHash<QString, QVariant>& d, const QString& chiave) {
    return comeTesto(d.value(chiave)).value_or(QString());
}

// The "urgency" hint: a byte in the notification protocol; some senders give another integer type.
std::optional<qint64> urgenza(const QHash<QString, QVariant>& suggerimenti) {
    const QVariant v = suggerimenti.value(QStringLiteral("urgency"));
    if (const auto u = comeSenzaSegno(v)) return *u > 255 ? std::nullopt : std::optional(*u);
    return comeConSegno(v);
}

// The "image-data" hint (iiibiiay; "image_data" and "icon_data" in older versions of the
// notification protocol) as plain fields, its pixels kept only within IconaNotifica::byteMassimi.
void datiImmagine(const QVariant& v, IconaNotifica& icona) {
    if (v.typeId() != QMetaType::QVariantList) return;
    const QVariantList s = v.toList();
    // The members are width, height, row stride, alpha flag, bits per sample, channels and pixel
    // bytes; the flag at 3 and the list at 6 are tested here, the five integers in the loop.
    if (s.size() != 7 || s[3].typeId() != QMetaType::Bool ||
        s[6].typeId() != QMetaType::QVariantList)
        return;
    qint64 numeri[5];
    const int posti[5] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
        const auto n = comeConSegno(s[posti[i]]);
        // The upper bound, 1048576, is also what lets these values be narrowed to int further down
        // without loss.
        if (!n || *n < 0 || *n > 1 << 20) return;
        numeri[i] = *n;
    }
    const QVariantList byte = s[6].toList();
    if (byte.isEmpty() || byte.size() > IconaNotifica::byteMassimi) return;
    QByteArray pixel;
    pixel.resize(byte.size());
    for (qsizetype i = 0; i < byte.size(); ++i) {
        const auto b = comeSenzaSegno(byte[i]);
        if (!b || *b > 255) return;
        pixel[i] = static_cast<char>(*b);
    }
    // Nothing is written until every check has passed, so a refused image leaves icona as it was.
    icona.larghezza = int(numeri[0]);
    icona.altezza = int(numeri[1]);
    icona.byteRiga = int(numeri[2]);
    icona.alfa = s[3].toBool();
    icona.bitPerCampione = int(numeri[3]);
    icona.canali = int(numeri[4]);
    icona.pixel = std::move(pixel);
}

std::shared_ptr<const IconaNotifica> iconaDi(const QString& iconaApp,
                                             const QHash<QString, QVariant>& suggerimenti) {
    auto icona = std::make_shared<IconaNotifica>();
    // The first name present decides: a malformed image-data still ends the search, and image_data
    // is not tried in its place. The path names below differ, since an empty text there moves on
    // to the next name.
    for (const char* nome : {"image-data", "image_data", "icon_data"}) {
        const QVariant v = suggerimenti.value(QLatin1String(nome));
        if (v.isValid()) {
            datiImmagine(v, *icona);
            break;
        }
    }
    for (const char* nome : {"image-path", "image_path"}) {
        icona->immagine = limitaTesto(testoDi(suggerimenti, QLatin1String(nome)));
        if (!icona->immagine.isEmpty()) break;
    }
    icona->iconaApp = limitaTesto(iconaApp);
    icona->voceDesktop = limitaTesto(testoDi(suggerimenti, QStringLiteral("desktop-entry")));
    if (icona->vuota()) return nullptr;
    return icona;
}

bool eMembro(const MessaggioBus& m, const QString& interfaccia, const char* membro) {
    return m.interfaccia == interfaccia && m.membro == QLatin1String(membro);
}

// An ill-typed argument among those used drops the whole call, while hints are optional and fall
// back to empty values. The count is tested beside the signature because a body that could not be
// read keeps its signature but has no arguments, and indexing it would go out of range.
EventoBus notify(const MessaggioBus& m) {
    if (m.firma != QLatin1String("susssasa{sv}i") || m.argomenti.size() != 8) return {};
    const auto app = comeTesto(m.argomenti[0]);
    const auto sostituisce = comeSenzaSegno(m.argomenti[1]);
    const auto iconaApp = comeTesto(m.argomenti[2]);
    const auto titolo = comeTesto(m.argomenti[3]);
    const auto corpo = comeTesto(m.argomenti[4]);
    const auto scadenza = comeConSegno(m.argomenti[7]);
    if (!app || !sostituisce || !iconaApp || !titolo || !corpo || !scadenza) return {};
    if (*sostituisce > std::numeric_limits<quint32>::max()) return {};
    ChiamataNotify c;
    c.mittente = m.mittente;
    c.destinazione = m.destinazione;
    c.serial = m.serial;
    c.nomeApp = limitaTesto(*app);
    c.sostituisce = static_cast<quint32>(*sostituisce);
    c.titolo = limitaTesto(*titolo);
    // Markup is removed before the cut, so the limit counts only what is read and cannot slice
    // through a tag: 9999 letters followed by <b>x</b> keep the x.
    c.corpo = limitaTesto(testoSemplice(*corpo));
    const auto suggerimenti = dizionario(m.argomenti[6]);
    c.voceDesktop = limitaTesto(testoDi(suggerimenti, QStringLiteral("desktop-entry")));
    c.urgente = urgenza(suggerimenti) == 2;
    c.icona = iconaDi(*iconaApp, suggerimenti);
    constexpr qint64 minimo = std::numeric_limits<qint32>::min();
    constexpr qint64 massimo = std::numeric_limits<qint32>::max();
    // Clamped before narrowing, so a value outside 32 bits ends at the nearest limit instead of
    // wrapping: 3000000000 becomes 2147483647.
    c.scadenzaMs = static_cast<qint32>(std::clamp(*scadenza, minimo, massimo));
    c.senzaRisposta = m.senzaRisposta;
    return c;
}

EventoBus chiudi(const MessaggioBus& m) {
    if (m.firma != QLatin1String("u") || m.argomenti.size() != 1) return {};
    const auto id = comeSenzaSegno(m.argomenti[0]);
    if (!id) return {};
    return ChiamataChiudi{m.mittente, m.destinazione, m.serial, static_cast<quint32>(*id)};
}

EventoBus aggiungiGtk(const MessaggioBus& m) {
    if (m.firma != QLatin1String("ssa{sv}") || m.argomenti.size() != 3) return {};
    const auto app = comeTesto(m.argomenti[0]);
    const auto id = comeTesto(m.argomenti[1]);
    if (!app || !id) return {};
    // Only the app and the id are required; a missing title or body gives an empty text and does
    // not reject the call.
    const auto d = dizionario(m.argomenti[2]);
    ChiamataAggiungiGtk c;
    c.mittente = m.mittente;
    c.destinazione = m.destinazione;
    c.serial = m.serial;
    c.idApp = limitaTesto(*app);
    c.id = limitaTesto(*id);
    // GNotification texts are plain text: no markup to remove.
    c.titolo = limitaTesto(testoDi(d, QStringLiteral("title")));
    c.corpo = limitaTesto(testoDi(d, QStringLiteral("body")));
    c.urgente = testoDi(d, QStringLiteral("priority")) == QLatin1String("urgent");
    c.senzaRisposta = m.senzaRisposta;
    return c;
}

EventoBus rimuoviGtk(const MessaggioBus& m) {
    if (m.firma != QLatin1String("ss") || m.argomenti.size() != 2) return {};
    const auto app = comeTesto(m.argomenti[0]);
    const auto id = comeTesto(m.argomenti[1]);
    if (!app || !id) return {};
    return ChiamataRimuoviGtk{m.mittente, m.destinazione, m.serial, limitaTesto(*app),
                              limitaTesto(*id)};
}

EventoBus chiusa(const MessaggioBus& m) {
    if (m.firma != QLatin1String("uu") || m.argomenti.size() != 2) return {};
    const auto id = comeSenzaSegno(m.argomenti[0]);
    const auto motivo = comeSenzaSegno(m.argomenti[1]);
    if (!id || !motivo) return {};
    return NotificaChiusa{m.mittente, static_cast<quint32>(*id), static_cast<quint32>(*motivo)};
}

EventoBus proprietario(const MessaggioBus& m) {
    // Only the bus itself speaks for name ownership; anyone can emit a look-alike.
    if (m.mittente != NomiBus::Bus) return {};
    if (m.firma != QLatin1String("sss") || m.argomenti.size() != 3) return {};
    const auto nome = comeTesto(m.argomenti[0]);
    const auto vecchio = comeTesto(m.argomenti[1]);
    const auto nuovo = comeTesto(m.argomenti[2]);
    if (!nome || !vecchio || !nuovo) return {};
    // Either owner may be empty and still passes: the bus sends an empty old owner for a name just
    // taken and an empty new one for a name given up.
    return CambioProprietario{*nome, *vecchio, *nuovo};
}

// Tags of the notification body markup (and of the Pango markup daemons accept).
const QSet<QString>& etichetteNote() {
    static const QSet<QString> e{"a",      "b",      "big", "br", "em",    "i",
                                 "img",    "markup", "p",   "s",  "small", "span",
                                 "strong", "sub",    "sup", "tt", "u",     "font"};
    return e;
}

bool eLetteraAscii(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A named or numeric reference starting at i (s[i] == '&'): its text and the
// position after ';', or nullopt when it is none.
std::optional<std::pair<QString, qsizetype>> riferimento(const QString& s, qsizetype i) {
    constexpr qsizetype piuLungo = 12;  // "&#x10FFFF;" and the longest name fit
    // The search for ';' is bounded, so a text full of lone '&' costs at most 11 looks for each
    // and the whole pass stays linear.
    const qsizetype fine = std::min(s.size(), i + piuLungo);
    qsizetype pv = -1;
    for (qsizetype k = i + 1; k < fine; ++k) {
        if (s[k] == u';') {
            pv = k;
            break;
        }
    }
    if (pv < 0) return std::nullopt;
    // For "&amp;" at i, pv is i + 4, the name is "amp" and the position returned is i + 5.
    const QString nome = s.mid(i + 1, pv - i - 1);
    if (nome.isEmpty()) return std::nullopt;
    static const QHash<QString, QString> nominati{{"lt", "<"},   {"gt", ">"},
                                                  {"amp", "&"},  {"quot", "\""},
                                                  {"apos", "'"}, {"nbsp", QString(QChar(0xA0))}};
    if (auto it = nominati.constFind(nome); it != nominati.constEnd())
        return std::make_pair(*it, pv + 1);
    if (nome[0] != u'#' || nome.size() < 2) return std::nullopt;
    bool ok = false;
    uint codice = 0;
    if (nome[1] == u'x' || nome[1] == u'X') {
        if (nome.size() < 3) return std::nullopt;
        codice = nome.mid(2).toUInt(&ok, 16);
    } else {
        codice = nome.mid(1).toUInt(&ok, 10);
    }
    // toUInt accepts a sign and blanks; a reference is digits only.
    for (qsizetype k = (nome[1] == u'x' || nome[1] == u'X') ? 2 : 1; k < nome.size(); ++k) {
        if (!nome[k].isLetterOrNumber() || nome[k].unicode() > 0x7f) return std::nullopt;
    }
    // Zero, values past the last code point and surrogates are refused, which leaves the reference
    // in the text as typed; &#65; passes with 65 and gives "A".
    if (!ok || codice == 0 || codice > 0x10FFFF || (codice >= 0xD800 && codice <= 0xDFFF))
        return std::nullopt;
    const char32_t c = codice;
    return std::make_pair(QString::fromUcs4(&c, 1), pv + 1);
}

}  // namespace

QString limitaTesto(const QString& testo) {
    if (testo.size() <= lunghezzaMassimaTesto) return testo;
    qsizetype n = lunghezzaMassimaTesto;
    // When the last unit kept is the first half of a pair, its second half lies past the cut, so
    // the text ends one unit earlier, at 9999.
    if (testo[n - 1].isHighSurrogate()) --n;
    return testo.left(n);
}

// Each turn consumes a whole tag or reference, or copies one character, so i grows every time. In
// "<b>A</b> &amp; B" the two tags are dropped, the reference becomes '&' and the rest is copied,
// giving "A & B".
QString testoSemplice(const QString& s) {
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'<') {
            // A tag: '<', optional '/', a known name, then '>' or attributes up to
            // the next '>' with no '<' before it.
            qsizetype k = i + 1;
            if (k < n && s[k] == u'/') ++k;
            const qsizetype inizioNome = k;
            while (k < n && (eLetteraAscii(s[k]) || (k > inizioNome && s[k].isDigit()))) ++k;
            const QString nome = s.mid(inizioNome, k - inizioNome).toLower();
            // The character after the name must end it: <b>, <br/> and <a href=...> qualify, while
            // <bold> reads as the unknown name "bold" and <b=1> fails on '=', so both stay as
            // text.
            if (!nome.isEmpty() && etichetteNote().contains(nome) && k < n &&
                (s[k] == u'>' || s[k] == u'/' || s[k].isSpace())) {
                qsizetype chiusa = -1;
                for (qsizetype j = k; j < n; ++j) {
                    if (s[j] == u'>') {
                        chiusa = j;
                        break;
                    }
                    // Without this stop, "a <b and <i>c" would lose everything from the first '<'
                    // to the '>'. It also keeps two tags from scanning the same stretch, which a
                    // linear pass needs.
                    if (s[j] == u'<') break;
                }
                if (chiusa >= 0) {
                    if (nome == QLatin1String("br")) out += u'\n';
                    i = chiusa + 1;
                    continue;
                }
            }
            out += c;
            ++i;
        } else if (c == u'&') {
            if (auto r = riferimento(s, i)) {
                // Decoded text goes straight to the output and is not scanned again, so &lt;b&gt;
                // ends as a literal <b> instead of being taken for a tag.
                out += r->first;
                i = r->second;
                continue;
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

EventoBus decodifica(const MessaggioBus& m) {
    using T = MessaggioBus::Tipo;
    switch (m.tipo) {
        case T::Chiamata:
            if (eMembro(m, NomiBus::Freedesktop, "Notify")) return notify(m);
            if (eMembro(m, NomiBus::Freedesktop, "CloseNotification")) return chiudi(m);
            if (eMembro(m, NomiBus::Gtk, "AddNotification")) return aggiungiGtk(m);
            if (eMembro(m, NomiBus::Gtk, "RemoveNotification")) return rimuoviGtk(m);
            return {};
        case T::Risposta: {
            // Every method return yields an event carrying the serial of the call it answers;
            // conId stays false when the body was not read or is not exactly one u.
            RispostaBus r{m.mittente, m.destinazione, m.serialRisposta, false, 0};
            if (m.firma == QLatin1String("u") && m.argomenti.size() == 1) {
                if (auto id = comeSenzaSegno(m.argomenti[0])) {
                    r.conId = true;
                    r.id = static_cast<quint32>(*id);
                }
            }
            return r;
        }
        case T::Errore:
            return ErroreBus{m.destinazione, m.serialRisposta};
        case T::Segnale:
            if (eMembro(m, NomiBus::Freedesktop, "NotificationClosed")) return chiusa(m);
            if (eMembro(m, NomiBus::Bus, "NameOwnerChanged")) return proprietario(m);
            return {};
        case T::Altro:
            return {};
    }
    return {};
}

}  // namespace ciarlino
