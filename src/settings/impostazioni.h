#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "settings/archivio_impostazioni.h"
#include "settings/estrazione.h"
#include "settings/personaggio.h"

namespace ciarlino::Impostazioni {

// The default of the diagnostic log switch.
inline constexpr bool logPredefinito = false;

// One setting: its stored key and the default registered for it in memory
// (undefined: none, an absent value reads as empty).
struct Voce {
    QString chiave;
    QJsonValue predefinito;
};

// Every setting, declared once; registraPredefiniti registers the defaults in this order.
inline const std::array<Voce, 13> tabella{{
    {QStringLiteral("personaggio"), QStringLiteral("dino")},      // text: a raw value or "casuale"
    {QStringLiteral("personaggiPerApp"), QJsonValue::Undefined},  // app -> choice
    {QStringLiteral("appViste"), QJsonValue::Undefined},          // list of texts
    {QStringLiteral("leggiAVoce"), false},
    {QStringLiteral("nascondiBannerOriginale"), true},
    {QStringLiteral("grafica3D"), true},
    {QStringLiteral("logDiagnostico"), logPredefinito},
    {QStringLiteral("appSilenziate"), QJsonValue::Undefined},  // list of texts
    {QStringLiteral("vocePerApp"), QJsonValue::Undefined},     // app -> "si" / "no"
    {QStringLiteral("pausaFino"), QJsonValue::Undefined},      // text: an instant, ISO 8601 UTC
    {QStringLiteral("dimensione"), 100},                       // number: percent of the layout
    {QStringLiteral("soloAppETitolo"), false},
    {QStringLiteral("iconaDellaNotifica"), true},
}};

// Setting keys. Every reader reads its key at the moment of use; nothing is cached.
inline const QString& chiaveScelta = tabella[0].chiave;
inline const QString& chiavePerApp = tabella[1].chiave;
inline const QString& chiaveAppViste = tabella[2].chiave;
inline const QString& chiaveLeggi = tabella[3].chiave;
inline const QString& chiaveNascondi = tabella[4].chiave;
inline const QString& chiave3D = tabella[5].chiave;
inline const QString& chiaveLog = tabella[6].chiave;
inline const QString& chiaveSilenziate = tabella[7].chiave;
inline const QString& chiaveVocePerApp = tabella[8].chiave;
inline const QString& chiavePausa = tabella[9].chiave;
inline const QString& chiaveDimensione = tabella[10].chiave;
inline const QString& chiaveSoloTitolo = tabella[11].chiave;
inline const QString& chiaveIconaPropria = tabella[12].chiave;

// Choice value: a random character at every presentation.
inline const QString casuale = QStringLiteral("casuale");
// Per-app choice value: the general choice applies.
inline const QString predefinito = QStringLiteral("predefinito");
// Per-app reading-aloud values; anything else (predefinito included) follows "leggiAVoce".
inline const QString voceSi = QStringLiteral("si");
inline const QString voceNo = QStringLiteral("no");
// The sizes of the scene's layout, in percent; any other stored value reads as the first.
inline constexpr std::array<int, 3> dimensioni{100, 150, 200};

// The process-wide settings database; the user's settings file unless replaced.
// Safe to call from any thread.
ArchivioImpostazioni& d();
// Replaces the database (tests and tools); nullptr goes back to the settings file
// at the next use. Its registered defaults are those registered on it afterwards.
// Call only while no other thread uses the settings.
void usaArchivio(std::unique_ptr<ArchivioImpostazioni> archivio);

// Registers the defaults of the table (in memory only). Called once at start-up
// before any setting is read.
void registraPredefiniti();

// Called after each write of a text through impostaTesto, with its key (the shell refreshes
// its tray icon when the general choice changes, wherever it was changed). One observer; an
// empty function removes it.
void alCambioTesto(std::function<void(const QString& chiave)> osservatore);

// Convenience reads and writes; the reads give the registered default (or false /
// absent) for a missing or mistyped value.
bool booleano(const QString& chiave);
void impostaBooleano(const QString& chiave, bool valore);
std::optional<QString> testo(const QString& chiave);
void impostaTesto(const QString& chiave, const QString& valore);

// The apps seen so far; empty unless the stored value is a list of texts.
QStringList appViste();
void impostaAppViste(const QStringList& app);

// The per-app choices, app name to a raw value, `casuale` or `predefinito`; empty
// unless the stored value is a dictionary whose values are all texts.
QMap<QString, QString> perApp();
void impostaPerApp(const QMap<QString, QString>& scelte);

// The longest app name kept, in characters (code points), and the most apps kept.
inline constexpr qsizetype lunghezzaMassimaApp = 100;
inline constexpr qsizetype massimoAppViste = 500;

// An app name as it is remembered and looked up: cut to its first
// `lunghezzaMassimaApp` characters.
QString nomeApp(const QString& app);

// Adds `app` (as `nomeApp` cuts it) to the apps seen, keeping the list sorted: texts
// are compared after canonical (NFC) normalisation, code point by code point,
// case-sensitive, without locale. A name already listed (canonically equivalent)
// writes nothing, but counts as seen now. The name is stored as given. When the list
// would grow past `massimoAppViste`, the apps seen longest ago are dropped, those
// without a per-app choice first; apps not seen since the program started count as
// older than every app seen since, and among themselves go in list order. The new
// app is never the one dropped.
void ricordaApp(const QString& app);

// The character for one presentation: the app's own choice (under `nomeApp(app)`)
// when it has one, else
// the general choice; `casuale` draws one of the eight uniformly; anything that is
// not a character falls back to the general choice or `dino`. With no app the
// per-app choices are not read. Writes nothing.
Personaggio scegli(const std::optional<QString>& app);

// Whether the app's notifications are never played (their banners left to the
// system). No app: never muted.
bool silenziata(const std::optional<QString>& app);
void impostaSilenziata(const QString& app, bool silenziata);

// Forgets the app's mute and reading-aloud choices (writes only what held it).
void dimenticaApp(const QString& app);

// The app's own reading-aloud choice: `voceSi`, `voceNo` or `predefinito` (also for an
// absent app, an absent entry and any other stored value).
QString vocePerApp(const std::optional<QString>& app);
void impostaVocePerApp(const QString& app, const QString& voce);
// Whether a notification of the app is read aloud: its own choice, else "leggiAVoce".
bool leggiAVocePer(const std::optional<QString>& app);

// The end of the pause when it is later than `adesso`; absent when not paused (no
// pause, a pause that has ended, or a stored value that is no instant).
std::optional<QDateTime> pausaFino(const QDateTime& adesso);
void impostaPausa(const QDateTime& fino);
void togliPausa();
// "Fino a domani": the next day at 08:00 local time.
QDateTime domaniMattina(const QDateTime& adesso);

// The size of the scene's layout in percent: one of `dimensioni`.
int dimensione();

// Replaces the random source of `scegli` (tests); nullptr restores the system's
// secure source.
void usaFonteCasuale(FonteCasuale fonte);

}  // namespace ciarlino::Impostazioni
