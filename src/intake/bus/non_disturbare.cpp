/*
 * Works out whether a notification server would show a notification given its do-not-disturb
 * state, and reads the facts that question needs from bus messages. serverDaNome() selects the
 * server whose rule mostrerebbe() applies, and eCritica() supplies the urgency that rule may take
 * into account. The remaining functions interpret mako's modes, tell which events carry a
 * notification and word the log line for a silenced one.
 */
#include "intake/bus/non_disturbare.h"

namespace ciarlino {
namespace {

// The value under chiave in an a{sv} argument, or an invalid variant.
QVariant valoreDi(const QVariant& dizionario, const QString& chiave) {
    if (dizionario.typeId() != QMetaType::QVariantList) return {};
    for (const QVariant& voce : dizionario.toList()) {
        if (voce.typeId() != QMetaType::QVariantList) continue;
        const QVariantList coppia = voce.toList();
        // The key's type is tested before its text, since toString() would also convert a number;
        // the first matching entry wins.
        if (coppia.size() == 2 && coppia[0].typeId() == QMetaType::QString &&
            coppia[0].toString() == chiave)
            return coppia[1];
    }
    return {};
}

}  // namespace

ServerNotifiche serverDaNome(const QString& nome) {
    const QString n = nome.trimmed().toLower();
    if (n == QLatin1String("dunst")) return ServerNotifiche::Dunst;
    if (n == QLatin1String("xfce4-notifyd") || n == QLatin1String("xfce notify daemon"))
        return ServerNotifiche::Xfce;
    if (n == QLatin1String("gnome shell") || n == QLatin1String("gnome-shell"))
        return ServerNotifiche::Gnome;
    if (n == QLatin1String("plasma") || n == QLatin1String("kde")) return ServerNotifiche::Kde;
    if (n == QLatin1String("mako")) return ServerNotifiche::Mako;
    return ServerNotifiche::Sconosciuto;
}

// The servers differ in what a critical notification overrides. On Dunst it overrides nothing; on
// mako it passes an inhibition but not the do-not-disturb mode; on the others it always shows.
// With xfceNonDisturbare set, for example, only a critical one gives true. An unset bannerGnome
// counts as banners enabled.
bool StatoNonDisturbare::mostrerebbe(bool critica) const {
    switch (server) {
        case ServerNotifiche::Dunst:
            return !dunstInPausa && !inibito;
        case ServerNotifiche::Mako:
            return !makoNonDisturbare && (critica || !inibito);
        case ServerNotifiche::Xfce:
            return critica || (!xfceNonDisturbare && !inibito);
        case ServerNotifiche::Gnome:
            return critica || (bannerGnome.value_or(true) && !inibito);
        case ServerNotifiche::Kde:
        case ServerNotifiche::Sconosciuto:
            return critica || !inibito;
    }
    return true;
}

bool eCritica(const MessaggioBus& m) {
    if (m.tipo != MessaggioBus::Tipo::Chiamata) return false;
    if (m.interfaccia == NomiBus::Freedesktop && m.membro == QLatin1String("Notify") &&
        m.argomenti.size() == 8) {
        const QVariant urgenza = valoreDi(m.argomenti[6], QStringLiteral("urgency"));
        // The byte sent for urgency arrives as ULongLong; a 2 stored as any other type does not
        // count as critical. The size test above is what makes index 6 valid.
        return urgenza.typeId() == QMetaType::ULongLong && urgenza.toULongLong() == 2;
    }
    if (m.interfaccia == NomiBus::Gtk && m.membro == QLatin1String("AddNotification") &&
        m.argomenti.size() == 3) {
        const QVariant priorita = valoreDi(m.argomenti[2], QStringLiteral("priority"));
        return priorita.typeId() == QMetaType::QString &&
               priorita.toString() == QLatin1String("urgent");
    }
    return false;
}

bool makoInNonDisturbare(const QStringList& modi) {
    return modi.contains(QLatin1String("do-not-disturb"));
}

// Returns the modes a call asks mako to set, or nullopt when it is not such a call. The two
// differ: SetModes with an empty array gives an empty list, meaning no modes at all. One element
// that is not a text voids the whole call, so a partial list is never returned.
std::optional<QStringList> modiImpostatiMako(const MessaggioBus& m) {
    if (m.tipo != MessaggioBus::Tipo::Chiamata ||
        m.interfaccia != QLatin1String("fr.emersion.Mako"))
        return std::nullopt;
    if (m.membro == QLatin1String("SetMode") && m.firma == QLatin1String("s") &&
        m.argomenti.size() == 1 && m.argomenti[0].typeId() == QMetaType::QString)
        return QStringList{m.argomenti[0].toString()};
    if (m.membro != QLatin1String("SetModes") || m.firma != QLatin1String("as") ||
        m.argomenti.size() != 1 || m.argomenti[0].typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList modi;
    for (const QVariant& v : m.argomenti[0].toList()) {
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        modi.append(v.toString());
    }
    return modi;
}

bool portaNotifica(const EventoBus& evento) {
    return std::holds_alternative<ChiamataNotify>(evento) ||
           std::holds_alternative<ChiamataAggiungiGtk>(evento);
}

QString rigaSilenziata(const EventoBus& evento) {
    // An event holds one alternative, so at most one of the two tests matches; for other events
    // the title stays empty between the quotes.
    QString titolo;
    if (const auto* n = std::get_if<ChiamataNotify>(&evento)) titolo = n->titolo;
    if (const auto* g = std::get_if<ChiamataAggiungiGtk>(&evento)) titolo = g->titolo;
    return QStringLiteral("non disturbare: notifica non mostrata dal sistema, non animata: \"") +
           titolo + QLatin1Char('"');
}

}  // namespace ciarlino
