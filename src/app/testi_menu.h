#pragma once

#include <QString>
#include <QTime>
#include <optional>

namespace ciarlino::TestiMenu {

inline const QString titoloPermesso = QStringLiteral("Riprova a leggere le notifiche");
inline const QString titoloPersonaggio = QStringLiteral("Personaggio");
inline const QString titoloLeggi = QStringLiteral("Leggi i messaggi a voce");
inline const QString titoloImpostazioni = QStringLiteral("Impostazioni…");
inline const QString titoloProva = QStringLiteral("Prova animazione");
inline const QString titoloNotificaReale = QStringLiteral("Invia notifica di prova (reale)");
inline const QString titoloDiagnostica = QStringLiteral("Registra diagnostica (25 secondi)");
inline const QString titoloEsci = QStringLiteral("Esci");
inline const QString titoloCasuale = QStringLiteral("🎲 Casuale ogni volta");
inline const QString simboloIniziale = QStringLiteral("🦖");
inline const QString simboloCasuale = QStringLiteral("🎲");

inline const QString titoloProvaScena = QStringLiteral("Messaggi");
inline const QString testoProvaScena = QStringLiteral("Ciao! Ci vediamo alle 18 al solito posto?");
inline const QString saluto = QStringLiteral("Ciao! Ora leggo io i tuoi messaggi.");
inline const QString titoloNotificaProva = QStringLiteral("Tizio");

// The recording's menu line (and the icon's tooltip) while it runs, with the seconds left:
// "Registrazione in corso… (18 s)".
QString titoloRegistrazione(int secondi);
// The icon's tooltip once the recording has been written, or could not be.
QString registrazioneSalvata(const QString& percorso, bool scritta);

// "Lettura notifiche: attiva ✓" or "Lettura notifiche: NON ATTIVA".
QString titoloStato(bool permesso);

// The tray's symbol for the stored general choice: the character's emoji, or 🎲
// for a random choice and for any text that is not a character.
QString simboloPer(const QString& scelta);

// An optional error as the log writes it: nil, or Optional(<description>).
QString opzionale(const std::optional<QString>& errore);

// The test notification's body, with the time it was made.
QString corpoNotificaProva(const QTime& ora);

}  // namespace ciarlino::TestiMenu
