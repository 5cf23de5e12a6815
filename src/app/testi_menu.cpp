/*
 * Builds the tray and menu texts that depend on a value, from the arguments alone: the current
 * time is passed in, not read from the clock, though times are shown in the local zone. Text that
 * comes from notifications goes through perIlMenu, which makes it fit for one menu line.
 */
#include "app/testi_menu.h"

#include <QTextBoundaryFinder>

#include "comune/pulizia_testo.h"
#include "settings/personaggio.h"

namespace ciarlino::TestiMenu {

QString titoloStato(bool permesso) {
    return permesso ? QStringLiteral("Lettura notifiche: attiva ✓")
                    : QStringLiteral("Lettura notifiche: NON ATTIVA");
}

QString titoloRegistrazione(int secondi) {
    return QStringLiteral("Registrazione in corso… (%1 s)").arg(secondi);
}

QString registrazioneSalvata(const QString& percorso, bool scritta) {
    return (scritta ? QStringLiteral("Registrazione salvata: ")
                    : QStringLiteral("Registrazione non salvata: ")) +
           percorso;
}

QString simboloPer(const QString& scelta) {
    const auto p = personaggioDaRawValue(scelta);
    return p ? emoji(*p) : simboloCasuale;
}

QString opzionale(const std::optional<QString>& errore) {
    // An error with an empty description gives "Optional()", still distinct from nil.
    return errore ? QStringLiteral("Optional(") + *errore + QLatin1Char(')')
                  : QStringLiteral("nil");
}

QString corpoNotificaProva(const QTime& ora) {
    return QStringLiteral("Ci vediamo alle 18? (prova delle ") +
           ora.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(')');
}

QString statoPausa(const QDateTime& fino, const QDateTime& adesso) {
    const QDateTime locale = fino.toLocalTime();
    const QString ora = locale.toString(QStringLiteral("HH:mm"));
    // Counts calendar days, not spans of 24 hours: from 23:50 to 00:20 is 1, so "domani". Both
    // times are made local first, as the date in another zone may differ.
    const qint64 giorni = adesso.toLocalTime().date().daysTo(locale.date());
    if (giorni == 0) return QStringLiteral("In pausa fino alle ") + ora;
    if (giorni == 1) return QStringLiteral("In pausa fino a domani alle ") + ora;
    return QStringLiteral("In pausa fino al ") + locale.toString(QStringLiteral("dd/MM")) +
           QStringLiteral(" alle ") + ora;
}

namespace {

// The longest text of one line of the list, in characters a reader sees.
constexpr qsizetype massimoUltima = 60;

// One line, the way a menu shows it as it stands.
QString perIlMenu(const QString& testo) {
    // simplified turns tabs and line feeds into single spaces, so none is left to be taken for a
    // shortcut's column.
    QString riga = testoPerLoSchermo(testo).simplified();
    // Counting by grapheme lets an emoji made of several code units count as one and never be cut
    // in half.
    QTextBoundaryFinder confini(QTextBoundaryFinder::Grapheme, riga);
    qsizetype n = 0;
    qsizetype taglio = -1;
    while (confini.toNextBoundary() > 0) {
        if (++n == massimoUltima) taglio = confini.position();
    }
    // A line of exactly 60 characters has its cut at its end and stays whole; one of 61 keeps the
    // first 60 and gains the ellipsis. Ampersands are doubled only afterwards, so the cut cannot
    // split a pair.
    if (taglio >= 0 && taglio < riga.size()) riga = riga.left(taglio) + QStringLiteral("…");
    // An ampersand marks a mnemonic; a tab would start a shortcut's column.
    riga.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return riga;
}

}  // namespace

QString titoloUltima(const QDateTime& ora, const std::optional<QString>& app,
                     const QString& titolo) {
    // The time counts towards the limit: "14:03 · " takes 8 of the 60 characters and leaves 52 for
    // app and title.
    QString testo = ora.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ");
    if (app && !app->isEmpty()) testo += *app + QStringLiteral(" — ");
    return perIlMenu(testo + (titolo.isEmpty() ? QStringLiteral("(senza titolo)") : titolo));
}

}  // namespace ciarlino::TestiMenu
