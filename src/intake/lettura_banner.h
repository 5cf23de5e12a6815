#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "intake/accessibilita.h"
#include "intake/notifica_letta.h"

// Reading the notification centre's windows and hiding a banner: stateless
// operations on the element tree, shared by the watcher and the recording.
namespace ciarlino::LetturaBanner {

// --- The source's process and trust.
bool permessoConcesso(Accessibilita& sorgente, bool chiedi);
Elemento appCentroNotifiche(Accessibilita& sorgente);
// The attribute's value; nullopt for a null element or an unreadable attribute.
std::optional<ValoreAX> attr(const Elemento& e, const QString& nome);
// The attribute as the kinds callers accept: a text (else empty), a list of handles (else empty).
QString testoDi(const Elemento& e, const QString& nome);
QList<Elemento> elementiDi(const Elemento& e, const QString& nome);

// --- Reading one window.
bool eBanner(const Elemento& e);
void descrivi(const Elemento& e, int profondita, QStringList& righe);
bool contieneWidget(const Elemento& e);
bool candidata(const Elemento& e);
void raccogli(const Elemento& e, QStringList& testi, int profondita);
QStringList senzaDuplicati(const QStringList& testi);
// For a non-empty list; app stays absent.
NotificaLetta interpreta(const QStringList& testi);
QStringList descrizioni(const Elemento& e, int profondita = 0);
// The estimate from the leading item of a comma-separated title or description.
std::optional<QString> nomeApp(const QStringList& descrizioni, const QStringList& testi);
// The app that the source names exactly (AX::App of an element of the banner,
// first in pre-order down to the descriptions' depth); absent when it names none.
std::optional<QString> appDellaSorgente(const Elemento& e, int profondita = 0);
// The icon the source gives for the banner (AX::Icona of an element of the banner, its
// window or below); null when it gives none.
std::shared_ptr<const IconaNotifica> iconaDellaSorgente(const Elemento& e, int profondita = 0);

// Whether the source marks the banner critical (AX::Urgenza of an element of the banner,
// down to the descriptions' depth): such a banner is never hidden.
bool urgente(const Elemento& e, int profondita = 0);

// --- Hiding a banner.
bool spostaFuoriSchermo(const Elemento& finestra);
bool chiudi(const Elemento& e, int profondita);
// The same search as chiudi, never waiting for the source: each close-like action
// found is started with avviaAzione, the next only once the previous has failed.
// esito gets the result once, on this thread (before this returns when every
// answer comes at once).
void chiudiSenzaAttesa(const Elemento& e, int profondita, std::function<void(bool)> esito);

// --- Diagnostic recording: one block per window without the "widget-local" marker.
QStringList finestreNonWidget(Accessibilita& sorgente);

}  // namespace ciarlino::LetturaBanner
