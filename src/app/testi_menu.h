#pragma once

#include <QDateTime>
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
// The tray's symbol while paused.
inline const QString simboloPausa = QStringLiteral("⏸️");

inline const QString titoloPausa = QStringLiteral("Pausa");
inline const QString titoloPausa15 = QStringLiteral("15 minuti");
inline const QString titoloPausaOra = QStringLiteral("1 ora");
inline const QString titoloPausaDomani = QStringLiteral("Fino a domani");
inline const QString titoloRiprendi = QStringLiteral("Riprendi");
inline const QString titoloUltime = QStringLiteral("Ultime notifiche");
inline const QString titoloNessunaUltima = QStringLiteral("Nessuna notifica");
inline const QString titoloSvuota = QStringLiteral("Svuota");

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

// The pause's state line: "In pausa fino alle 14:30", or with the day when the pause
// ends on another day than `adesso` ("In pausa fino a domani alle 08:00").
QString statoPausa(const QDateTime& fino, const QDateTime& adesso);

// One line of "Ultime notifiche": local time, app and title ("14:03 · Messaggi — Tizio",
// without the app when unknown). The texts come from notifications: shown as they
// read, on one line, shortened to a menu's width, with no character that a menu
// takes for a shortcut or a mnemonic.
QString titoloUltima(const QDateTime& ora, const std::optional<QString>& app,
                     const QString& titolo);

}  // namespace ciarlino::TestiMenu
